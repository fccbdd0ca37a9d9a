// Writes a bulk session for the whole-program benchmark: the replies of a
// run that enters recipes and then looks them up, and the exact output the
// program gives for them with standard input and output redirected. Prints
// the number of questions.
//
//   make-session RECIPES INGREDIENTS LOOKUPS INPUT_FILE EXPECTED_FILE [tiny|long]
//
// tiny names every recipe a and gives it the instructions b; long gives every
// recipe instructions of 4,000 characters, sentences of words. An
// EXPECTED_FILE of - writes no output file, for sessions that only measure
// memory.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Session {
    std::string in;
    std::string out;
    long questions = 0;

    void reply(const std::string& text) { in += text + "\n"; }
    bool withOutput = true;

    void line(const std::string& text) {
        if (withOutput) out += text + "\r\n";
    }
    void ask(const std::string& question, const std::string& answer) {
        line(question);
        reply(answer);
        ++questions;
    }
};

bool tiny = false;
bool longInstructions = false;

std::string recipeName(long id) {
    return tiny ? std::string("a") : "Recipe " + std::to_string(id);
}

// 4,000 characters of sentences, without a comma or a double quote (which
// would end or open the item), blanks and full stops among them.
std::string longText() {
    const std::string sentence = "Stir the batter well and let it rest. ";
    std::string text;
    while (text.size() < 4000) text += sentence;
    text.resize(4000);
    return text;
}

std::string instructions() {
    static const std::string text = longText();
    if (tiny) return "b";
    return longInstructions ? text : "Mix and bake.";
}

std::string ingredientName(long j) {
    return "spice " + std::to_string(j);
}

bool writeFile(const char* path, const std::string& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string style = argc == 7 ? argv[6] : "";
    if ((argc != 6 && argc != 7) || (argc == 7 && style != "tiny" && style != "long")) {
        std::fprintf(stderr, "usage: %s RECIPES INGREDIENTS LOOKUPS INPUT EXPECTED [tiny|long]\n",
                     argv[0]);
        return 2;
    }
    tiny = style == "tiny";
    longInstructions = style == "long";
    const long recipes = std::atol(argv[1]);
    const long ingredients = std::atol(argv[2]);
    const long lookups = std::atol(argv[3]);
    const std::string rule(64, '-');
    Session s;
    s.withOutput = std::string(argv[5]) != "-";
    s.ask("How many recipes do you wish to input?", std::to_string(recipes));
    for (long id = 1; id <= recipes; ++id) {
        s.line("Recipe #" + std::to_string(id));
        s.ask("Recipe name?", recipeName(id));
        s.ask("How many ingredients in the ingredients list?", std::to_string(ingredients));
        for (long j = 1; j <= ingredients; ++j) {
            s.line("Ingredient #" + std::to_string(j));
            s.ask("What is the ingredient?", ingredientName(j));
            s.ask("How much of the ingredient?  Do not include the units indicator.",
                  std::to_string(j * 25));
            s.ask("What measurement units is this ingredient measured in?", "g");
        }
        s.ask("Now enter preparation instructions.  Do not press Enter until you're done.",
              instructions());
    }
    const char* askId = "Which recipe ID number would you like to see?  Press 0 to exit.";
    for (long k = 0; k < lookups && recipes > 0; ++k) {
        const long id = 1 + (k * 7919) % recipes;
        s.ask(askId, std::to_string(id));
        s.line(rule);
        s.line("");
        s.line(recipeName(id));
        s.line("");
        for (long j = 1; j <= ingredients; ++j) {
            s.line(std::to_string(j * 25) + " g " + ingredientName(j));
        }
        s.line("");
        s.line(instructions());
        s.line("");
        s.line(rule);
    }
    s.ask(askId, "0");
    s.line("Press any key to exit...");
    if (!writeFile(argv[4], s.in) || (s.withOutput && !writeFile(argv[5], s.out))) return 1;
    std::printf("%ld\n", s.questions);
    return 0;
}
