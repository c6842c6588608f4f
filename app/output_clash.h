#pragma once

#include <memory>
#include <string>
#include <vector>

// What one entry of a run would destroy if its output were written.
enum class TClashKind
{
    None,
    // The output is also an earlier entry's output.
    EarlierOutput,
    // The output is the source of another entry that the run locks.
    OtherSource,
    // The output is the entry's own source (allowed only for in-place runs).
    OwnSource,
};

struct TOutputClash
{
    TClashKind Kind = TClashKind::None;
    // The entry whose output or source it is (the entry itself for OwnSource).
    int Other = -1;
};

// One entry of a run as the clash check sees it.
struct TPlannedOutput
{
    std::u16string Source;
    std::u16string Output;
    // false for an entry whose source the run refuses anyway (it does not
    // load, or carries encryption already): its source may be written over,
    // as when the same run is made twice in one folder, and it writes nothing.
    bool Locked = true;
};

// For each entry, whether its output must not be written because it would
// replace an earlier entry's output or the source of an entry the run locks.
// Paths are compared with their folders resolved (".", "..", symbolic links),
// and files that exist by their identity (device and inode), which also finds
// names that differ only in case on a file system that ignores it. A symbolic
// link at an output is itself what gets replaced, so only the link's own
// identity counts there; at a source both the link and its file count.
// inPlace allows an entry's output to be its own source.
std::vector<TOutputClash> FindOutputClashes(const std::vector<TPlannedOutput>& entries,
                                            bool inPlace);

// The same check for a run that is not held as one list: the source of every
// entry the run locks is added first, then each entry's output is checked in
// the run's order. It keeps the resolved names and identities of the sources
// and of the outputs it let through, which grow with the run.
class TOutputClashIndex
{
public:
    TOutputClashIndex();
    ~TOutputClashIndex();
    TOutputClashIndex(const TOutputClashIndex&) = delete;
    TOutputClashIndex& operator=(const TOutputClashIndex&) = delete;

    void AddSource(const std::u16string& source, int entry);
    // The clash of the entry's output; an output without one counts as written.
    TOutputClash CheckOutput(const std::u16string& output, int entry, bool inPlace);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Why an entry with this clash was not written, naming the other file:
// output is the entry's output path, other the source path of the entry it
// clashes with.
std::u16string DescribeClash(TClashKind kind, const std::u16string& output,
                             const std::u16string& other);
