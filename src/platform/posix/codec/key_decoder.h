// The keyboard of a terminal as a Windows console reports it: the bytes an
// xterm-compatible terminal sends for key presses become the key event
// records the console delivers for the same keys on the US layout.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

/// A decoder of terminal input. Pure: it is given the bytes read and the
/// time they were read, and never reads or waits itself.
///
/// Every record is a key press (bKeyDown 1, wRepeatCount 1) carrying the
/// virtual-key code, the set-1 scan code, the character byte in code page 437
/// (0 for keys without one) and the control-key state. Printable characters,
/// Enter (CR), Backspace (DEL or BS), Tab, Shift+Tab, Esc, Ctrl+letters,
/// Alt+key as an Esc prefix, the cursor and editing keys in their CSI, SS3
/// and "CSI n ~" forms with modifiers, and F1 to F12 are understood. A
/// complete sequence that is none of these is dropped whole. Characters
/// typed in UTF-8 become their code page 437 byte, a near glyph's, or "?".
///
/// The keys of the common terminals are understood in their normal and
/// application modes alike, so that the terminal's keypad mode never has to
/// be changed. A key's bytes may come in several reads: the bytes of one
/// key are waited for as long as SequenceWait passes between them. An Esc
/// read alone waits EscapeWait for the start of a sequence; a key read after
/// it that starts none is a key of its own, not Alt with it.
class KeyDecoder {
public:
    /// Milliseconds on a steady clock.
    using Time = std::chrono::milliseconds;

    /// How long a lone Esc waits for the rest of a sequence before it is the
    /// Esc key, and how long a started sequence or character waits for its
    /// next byte before it is decided as it stands. Both outlast the gaps of
    /// a slow link (up to 100 ms), and the Esc key still acts within 200 ms.
    static constexpr Time EscapeWait{150};
    static constexpr Time SequenceWait{300};
    /// The longest sequence held. A longer one is dropped whole all the
    /// same: what is held at this length, then the rest of it as it comes,
    /// up to its final byte, or until SequenceWait passes without a byte.
    static constexpr std::size_t SequenceLimit = 32;

    /// With utf8 false the terminal is taken to send ASCII: bytes 0x80 and
    /// above are "?".
    explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

    /// Decodes the bytes read at `now`. Bytes that may be the start of a
    /// longer sequence wait for more, or for expire.
    void feed(std::string_view bytes, Time now);

    /// Decides the waiting bytes once their wait has run out at `now`.
    void expire(Time now);

    /// When expire will decide the waiting bytes, or end the passing over
    /// of a sequence beyond SequenceLimit; none when nothing waits.
    std::optional<Time> deadline() const;

    /// How many bytes wait for the rest of a sequence or character: never
    /// more than SequenceLimit and the Esc of an Alt before it.
    std::size_t waiting() const { return waiting_.size(); }

    /// The records decoded and not yet taken, oldest first.
    std::deque<INPUT_RECORD>& records() { return records_; }

    /// Takes the next cursor position report (CSI row ; column R) as the
    /// report, not as a key, however late it comes.
    void expectCursorReport() { reportExpected_ = true; }

    /// The position the report gave, 0-based, once it has come; each report
    /// is handed out once.
    std::optional<COORD> takeCursorReport();

private:
    void decode(bool expired);
    std::size_t decodeEscape(std::string_view bytes, std::size_t later, bool expired);
    std::size_t decodeSequence(std::string_view bytes, DWORD state, bool split, bool expired);
    std::size_t skipSequence(std::string_view bytes);
    std::size_t decodeCharacter(std::string_view bytes, DWORD state, bool expired);
    void csiKey(std::string_view parameters, char final, DWORD state);
    void ss3Key(std::string_view parameters, char final, DWORD state);
    bool cursorReport(std::string_view parameters);
    void asciiKey(unsigned char byte, DWORD state);
    void push(WORD virtualKey, WORD scanCode, unsigned char character, DWORD state);

    bool utf8_;
    std::string waiting_;
    Time lastRead_{};
    // Where the bytes read after an Esc that waited alone begin in waiting_;
    // npos when no such Esc waits.
    std::size_t laterRead_ = std::string::npos;
    // Set while the rest of a sequence longer than SequenceLimit is passed
    // over.
    bool skipping_ = false;
    bool reportExpected_ = false;
    std::optional<COORD> report_;
    std::deque<INPUT_RECORD> records_;
};

}  // namespace platform
