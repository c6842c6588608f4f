#pragma once

#include <string>
#include <vector>

// One file a run locks and the folder its output goes to.
struct TInputFile
{
    std::u16string Path;
    std::u16string OutputFolder;
};

// Expands the FILEs of the command line. A folder, with recursive, gives
// every PDF below it (a name ending in ".pdf" in any case, or "%PDF-" in the
// first 1024 bytes), in name order, its subfolders recreated under
// outputFolder; links are not followed out of the folder. Without recursive
// a folder stays as given (the run refuses it). nextToSource puts each
// output beside its source instead.
std::vector<TInputFile> ExpandInputs(const std::vector<std::u16string>& files, bool recursive,
                                     const std::u16string& outputFolder, bool nextToSource);

// The paths listed in text: one a line, or separated by NUL bytes with
// nulSeparated. Empty entries are passed over.
std::vector<std::u16string> ListedPaths(const std::string& text, bool nulSeparated);
