/*
 * Installs signal handlers for the life of a TInterruptCleanup and keeps a fixed table of the
 * paths of outputs being written, fed by the engine's temporary-file watcher callbacks. Starting
 * claims a free slot by compare-and-swap, and Gone frees it and counts renamed outputs as locked.
 * The handler reaches the table through the global active pointer, unlinks the slots in use,
 * writes its message with write alone and exits. Destruction resets the three signals to their
 * defaults.
 */
#include "cli/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "cli/terminal_password.h"

namespace {

constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGPIPE};

// Read from the signal handler, hence atomic; set in the constructor and cleared last in the
// destructor.
std::atomic<TInterruptCleanup*> active{nullptr};

void OnSignal(int signal)
{
    RestoreTerminalEcho();
    if (const TInterruptCleanup* cleanup = active)
        cleanup->Clean(signal);
    // _exit skips atexit handlers and stream flushing, which are not async-signal-safe; e.g.
    // SIGINT (2) exits with 130.
    _exit(128 + signal);
}

// Appends the decimal digits of value at out; returns the new end.
char* AppendDecimal(char* out, size_t value)
{
    // 24 places cover any 64-bit value, which has at most 20 decimal digits.
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* AppendText(char* out, const char* text)
{
    while (*text != '\0')
        *out++ = *text++;
    return out;
}

} // namespace

TInterruptCleanup::TInterruptCleanup(size_t fileCount, int slots, bool clearLine)
    : FSlots(std::make_unique<TSlot[]>(static_cast<size_t>(slots))), FSlotCount(slots),
      FFileCount(fileCount), FClearLine(clearLine)
{
    active = this;
    SetTemporaryFileWatcher(this);
    struct sigaction action
    {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : HANDLED_SIGNALS)
        sigaddset(&action.sa_mask, signal);
    for (int signal : HANDLED_SIGNALS)
        sigaction(signal, &action, nullptr);
}

TInterruptCleanup::~TInterruptCleanup()
{
    struct sigaction action
    {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : HANDLED_SIGNALS)
        sigaction(signal, &action, nullptr);
    SetTemporaryFileWatcher(nullptr);
    active = nullptr;
}

void TInterruptCleanup::SetFileCount(size_t fileCount)
{
    if (TInterruptCleanup* cleanup = active)
        cleanup->FFileCount = fileCount;
}

void TInterruptCleanup::Starting(const std::string& path)
{
    // Paths too long for the fixed buffer, counting the terminating NUL, are not tracked; neither
    // are paths that arrive when every slot is taken.
    if (path.size() >= sizeof(TSlot::Path))
        return;
    for (int i = 0; i < FSlotCount; ++i) {
        TSlot& slot = FSlots[static_cast<size_t>(i)];
        int expected = Free;
        // Filling keeps the handler from unlinking a half-copied path; the slot becomes InUse only
        // after the copy.
        if (slot.State.compare_exchange_strong(expected, Filling)) {
            std::memcpy(slot.Path, path.c_str(), path.size() + 1);
            slot.State = InUse;
            return;
        }
    }
}

void TInterruptCleanup::Gone(const std::string& path, bool renamed)
{
    if (renamed)
        ++FLocked;
    for (int i = 0; i < FSlotCount; ++i) {
        TSlot& slot = FSlots[static_cast<size_t>(i)];
        if (slot.State == InUse && path == slot.Path) {
            slot.State = Free;
            return;
        }
    }
}

void TInterruptCleanup::Clean(int signal) const
{
    for (int i = 0; i < FSlotCount; ++i) {
        const TSlot& slot = FSlots[static_cast<size_t>(i)];
        if (slot.State == InUse)
            unlink(slot.Path);
    }
    // 200 bytes hold the longest fixed texts plus two numbers of up to 20 digits each.
    char message[200];
    char* end = message;
    if (FClearLine)
        end = AppendText(end, "\r\x1b[K");
    end = AppendText(end, signal == SIGPIPE
                              ? "davova-lock: interrupted (output closed) after locking "
                              : "davova-lock: interrupted after locking ");
    end = AppendDecimal(end, FLocked);
    end = AppendText(end, " of ");
    end = AppendDecimal(end, FFileCount);
    end = AppendText(end, " files; unfinished outputs removed\n");
    const size_t length = static_cast<size_t>(end - message);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, length);
}
