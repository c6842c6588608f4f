/*
 * Turns command-line FILE arguments and listed-path text into TInputFile pairs of source path and
 * output folder. With recursion, a directory is walked and its entries are filtered as PDF
 * candidates and sorted. Each found file gets an output folder that mirrors its subfolder. Other
 * files pass through with the given output folder or their own folder. Filesystem errors go
 * through error_code and end the walk or drop the entry rather than throwing.
 */
#include "cli/input_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/file_name_display.h"
#include "app/output_path.h"
#include "engine/objects/file_name_text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t HEADER_WINDOW = 1024;

bool HasPdfExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".pdf";
}

bool StartsLikePdf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads at most 1024 bytes and shrinks the buffer to what was read, so a short file is
    // searched only over its bytes, and a file that does not open over none.
    std::string window(HEADER_WINDOW, '\0');
    in.read(window.data(), static_cast<std::streamsize>(window.size()));
    window.resize(static_cast<std::size_t>(in.gcount()));
    return window.find("%PDF-") != std::string::npos;
}

// A link counts only when it leads to a file inside root.
bool InsideTree(const fs::path& path, const fs::path& root)
{
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    if (error)
        return false;
    const fs::path relative = target.lexically_relative(root);
    // lexically_relative gives an empty path when no relative form exists and one starting with
    // ".." when the target lies outside root; both reject the link.
    return !relative.empty() && *relative.begin() != "..";
}

bool IsPdfCandidate(const fs::directory_entry& entry, const fs::path& root)
{
    std::error_code error;
    // Only links are checked against the tree; is_regular_file follows the link, so a link inside
    // the tree to a PDF counts.
    if (entry.is_symlink(error) && !InsideTree(entry.path(), root))
        return false;
    if (!entry.is_regular_file(error))
        return false;
    return HasPdfExtension(entry.path()) || StartsLikePdf(entry.path());
}

std::u16string Text(const fs::path& path)
{
    return FileNameToText(path.string());
}

// The folder part of path, without its last separator.
std::u16string SourceFolder(const std::u16string& path)
{
    // nameAt is where the file name starts: u"a/b.pdf" gives 2 and folder "a", u"/x.pdf" gives 1
    // and keeps "/", and a bare name gives ".".
    const std::size_t nameAt = path.size() - FileNamePart(path).size();
    if (nameAt == 0)
        return u".";
    return nameAt == 1 ? path.substr(0, 1) : path.substr(0, nameAt - 1);
}

void AddFolder(const fs::path& folder, const fs::path& outputFolder, bool nextToSource,
               std::vector<TInputFile>& inputs)
{
    std::error_code error;
    // root is made canonical so InsideTree can compare it with canonical link targets.
    const fs::path root = fs::canonical(folder, error);
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator
             it(folder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        if (IsPdfCandidate(*it, root))
            found.push_back(it->path());
    }
    // Sorting the full paths makes the order independent of directory iteration order.
    std::sort(found.begin(), found.end());
    for (const fs::path& file : found) {
        // below is the file's folder relative to the given one: folder "in" and file "in/a/b.pdf"
        // give "a", so the output goes to "out/a"; a file directly in folder gives ".", which
        // lexically_normal drops.
        const fs::path below = file.parent_path().lexically_relative(folder);
        const fs::path output =
            nextToSource ? file.parent_path() : (outputFolder / below).lexically_normal();
        inputs.push_back({Text(file), Text(output)});
    }
}

} // namespace

std::vector<TInputFile> ExpandInputs(const std::vector<std::u16string>& files, bool recursive,
                                     const std::u16string& outputFolder, bool nextToSource)
{
    std::vector<TInputFile> inputs;
    for (const std::u16string& file : files) {
        const fs::path path(NativePath(file));
        std::error_code error;
        // Without recursive, or when the path is not a directory or cannot be examined, the file
        // is kept as given.
        if (recursive && fs::is_directory(path, error)) {
            AddFolder(path, fs::path(NativePath(outputFolder)), nextToSource, inputs);
            continue;
        }
        inputs.push_back({file, nextToSource ? SourceFolder(file) : outputFolder});
    }
    return inputs;
}

std::vector<std::u16string> ListedPaths(const std::string& text, bool nulSeparated)
{
    const char separator = nulSeparated ? '\0' : '\n';
    std::vector<std::u16string> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            paths.push_back(FileNameToText(text.substr(start, end - start)));
        // Consecutive separators give empty spans, which the check above drops, and a trailing
        // separator simply ends the loop.
        start = end + 1;
    }
    return paths;
}
