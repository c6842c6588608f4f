#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// Runs work in a child process for which file modes apply: as "nobody" when
// the tests run as root, who may write any file. What work returns comes
// back as text; "<child failed>" when the child could not run it. Files the
// child uses must be reachable by "nobody" (a folder of mode 0755).
inline std::string RunUnprivileged(const std::function<std::string()>& work)
{
    constexpr uid_t nobody = 65534;
    int ends[2];
    if (pipe(ends) != 0)
        return "<child failed>";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(2);
        const std::string result = work();
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t written = write(ends[1], result.data() + done, result.size() - done);
            if (written <= 0)
                _exit(3);
            done += static_cast<std::size_t>(written);
        }
        _exit(0);
    }
    close(ends[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "<child failed>";
}
