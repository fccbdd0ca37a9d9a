// Keys and the key wait.
#pragma once

/// Waits up to the given milliseconds for a key; -1 waits without a limit.
void pauseOrKey(int milliseconds);
