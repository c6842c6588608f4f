#include "app/output_clash.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/objects/text_conversions.h"

namespace {

namespace fs = std::filesystem;

// Device and inode of an existing file.
using TIdentity = std::pair<unsigned long long, unsigned long long>;

// Where a path's directory entry lives: its folder resolved, its own name
// kept, so that a link at the path is not followed.
fs::path EntryPath(const std::u16string& text)
{
    std::error_code error;
#ifdef _WIN32
    const fs::path native(text);
#else
    // As the engine names files (a UTF-16 text that is no valid name gives
    // no exception here; the engine refuses it when it writes).
    const fs::path native(TextToUtf8(text));
#endif
    fs::path path = fs::absolute(native, error).lexically_normal();
    if (error || !path.has_filename())
        return path;
    const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
    return error ? path : folder / path.filename();
}

std::optional<TIdentity> Identity(const fs::path& path, bool followLink)
{
#ifdef _WIN32
    (void)path;
    (void)followLink;
    return std::nullopt;
#else
    struct stat info
    {};
    const int result = followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    if (result != 0)
        return std::nullopt;
    return TIdentity{info.st_dev, info.st_ino};
#endif
}

// The file names and identities an entry stands for, each with the entry.
// Paths are kept as their native text: every one is absolute and
// normalised, so equal texts are equal paths, and a run of millions of
// files does not also keep each path's parsed components.
struct TFileIndex
{
    std::map<fs::path::string_type, int> Paths;
    std::map<TIdentity, int> Identities;

    void Add(const fs::path& path, const std::optional<TIdentity>& identity, int entry)
    {
        Paths.emplace(path.native(), entry);
        if (identity)
            Identities.emplace(*identity, entry);
    }

    // The entry a file belongs to, or -1.
    int Find(const fs::path& path, const std::optional<TIdentity>& identity) const
    {
        if (const auto found = Paths.find(path.native()); found != Paths.end())
            return found->second;
        if (identity) {
            if (const auto found = Identities.find(*identity); found != Identities.end())
                return found->second;
        }
        return -1;
    }
};

} // namespace

struct TOutputClashIndex::TState
{
    TFileIndex Sources;
    TFileIndex Written;
};

TOutputClashIndex::TOutputClashIndex() : FState(std::make_unique<TState>())
{
}

TOutputClashIndex::~TOutputClashIndex() = default;

void TOutputClashIndex::AddSource(const std::u16string& source, int entry)
{
    const fs::path path = EntryPath(source);
    FState->Sources.Add(path, Identity(path, false), entry);
    // The file a linked source names is read too.
    std::error_code error;
    const fs::path target = fs::weakly_canonical(path, error);
    if (!error)
        FState->Sources.Add(target, Identity(path, true), entry);
}

TOutputClash TOutputClashIndex::CheckOutput(const std::u16string& output, int entry, bool inPlace)
{
    const fs::path path = EntryPath(output);
    const std::optional<TIdentity> identity = Identity(path, false);
    if (const int earlier = FState->Written.Find(path, identity); earlier >= 0)
        return {TClashKind::EarlierOutput, earlier};
    if (const int source = FState->Sources.Find(path, identity);
        source >= 0 && !(source == entry && inPlace))
        return {source == entry ? TClashKind::OwnSource : TClashKind::OtherSource, source};
    FState->Written.Add(path, identity, entry);
    return {};
}

std::vector<TOutputClash> FindOutputClashes(const std::vector<TPlannedOutput>& entries,
                                            bool inPlace)
{
    TOutputClashIndex index;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (entries[static_cast<size_t>(i)].Locked)
            index.AddSource(entries[static_cast<size_t>(i)].Source, i);
    }
    std::vector<TOutputClash> clashes(entries.size());
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const TPlannedOutput& entry = entries[static_cast<size_t>(i)];
        if (entry.Locked)
            clashes[static_cast<size_t>(i)] = index.CheckOutput(entry.Output, i, inPlace);
    }
    return clashes;
}

std::u16string DescribeClash(TClashKind kind, const std::u16string& output,
                             const std::u16string& other)
{
    switch (kind) {
    case TClashKind::EarlierOutput:
        return u"not written: its output " + output + u" is also the output of " + other;
    case TClashKind::OtherSource:
        return u"not written: its output " + output + u" would replace " + other +
               u", which this run locks";
    case TClashKind::OwnSource:
        return u"not written: its output " + output + u" would replace the file itself";
    case TClashKind::None:
        break;
    }
    return {};
}
