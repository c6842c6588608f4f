#include "app/output_sync.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "engine/objects/text_conversions.h"

bool SyncFileSystemOf(const std::u16string& folder)
{
#ifdef _WIN32
    (void)folder;
    return true;
#else
    const std::string path = folder.empty() ? std::string(".") : TextToUtf8(folder);
    const int handle = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return false;
#ifdef __linux__
    const bool synced = ::syncfs(handle) == 0;
#else
    ::sync();
    const bool synced = true;
#endif
    ::close(handle);
    return synced;
#endif
}
