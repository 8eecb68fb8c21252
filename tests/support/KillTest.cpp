/*
 * Runs a chosen test in a second process of the same executable, kills it at a random moment and
 * checks that the state it leaves can be reopened. RunKills starts the child with a folder and a
 * pipe descriptor in its environment; the child reports finished values through Acknowledge. After
 * the kill the parent drains the pipe and compares the last report with what the caller's reopen
 * function finds. The reopened value is carried into the next round, since each child gets a new
 * pipe.
 */
#include "tests/support/KillTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dvtest {

namespace {
constexpr const char* kDirEnv = "DV_KILL_DIR";
constexpr const char* kAckEnv = "DV_KILL_ACK_FD";

// Reads every whole acknowledgement waiting in the pipe; the last one read, or `last`.
int64_t DrainAcks(int fd, int64_t last, bool& any) {
    int64_t value = 0;
    // Ends when the pipe is empty and no write end is open, which needs both the child dead and
    // the parent's copy closed.
    while (read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
        last = value;
        any = true;
    }
    return last;
}
} // namespace

int KillCount(int fallback) {
    const char* text = std::getenv("DV_KILL_COUNT");
    const int count = text != nullptr ? std::atoi(text) : 0;
    // Text that is not a number, zero and negative counts give the fallback.
    return count > 0 ? count : fallback;
}

KillChild SpawnKillChild(const std::string& childTest, const std::filesystem::path& dir) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    std::vector<std::string> env;
    // A child killed mid-run leaves no leak report or core file behind.
    std::string asanOptions = "ASAN_OPTIONS=detect_leaks=0:disable_coredump=1";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("GTEST_OUTPUT=")) {
            continue; // the child must not write the parent's report
        }
        if (entry.starts_with("ASAN_OPTIONS=")) {
            // Appended after the inherited options because the later setting of a flag wins.
            asanOptions = std::string(entry) + ":detect_leaks=0:disable_coredump=1";
            continue;
        }
        env.emplace_back(entry);
    }
    env.push_back(asanOptions);
    env.push_back(std::string(kDirEnv) + "=" + dir.string());
    env.push_back(std::string(kAckEnv) + "=" + std::to_string(fds[1]));
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, as a further push_back could move the strings.
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + childTest;
    char* argv[] = {exe.data(), filter.data(), nullptr};

    // Strings and arrays are prepared before the fork, leaving the child only a few system calls
    // until exec.
    const pid_t pid = fork();
    if (pid == 0) {
        fcntl(fds[1], F_SETFD, 0); // the write end stays open across exec
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
        }
        execve(exe.c_str(), argv, envp.data());
        // Skips exit handlers and buffers inherited from the parent. RunKills then reports the raw
        // wait status, 127 * 256 = 32512.
        _exit(127);
    }
    // With this copy open, draining the pipe after the child's death would block forever.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return {};
    }
    return {pid, fds[0]};
}

const char* KillChildDir() {
    return std::getenv(kDirEnv);
}

void Acknowledge(int64_t value) {
    static const int fd = [] {
        const char* text = std::getenv(kAckEnv);
        return text != nullptr ? std::atoi(text) : -1;
    }();
    if (fd >= 0 && write(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
        _exit(6);
    }
}

KillResult KillAtRandomMoment(const KillChild& child, std::mt19937& rng, int64_t before) {
    KillResult result;
    result.lastAcknowledged = before;
    bool any = false;
    // About one kill in four may hit the child's start-up; the others wait for a first
    // acknowledgement.
    const bool fromStart = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
    if (fromStart) {
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(rng)));
    } else {
        pollfd waitFor{child.ackFd, POLLIN, 0};
        poll(&waitFor, 1, 10000); // the first acknowledgement, or the child's end
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(rng)));
    }
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &result.status, 0);
    result.killed = WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGKILL;
    // Read after waitpid, when the child can write nothing more but the pipe still holds its
    // reports.
    result.lastAcknowledged = DrainAcks(child.ackFd, before, any);
    close(child.ackFd);
    return result;
}

void RunKills(const std::string& childTest, const std::filesystem::path& dir, int fallbackKills,
              const char* what, const std::function<void(int64_t& reopened)>& reopen, KillTally* tally) {
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    tally->kills = KillCount(fallbackKills);
    int64_t acknowledged = 0;
    for (int k = 0; k < tally->kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const KillChild child = SpawnKillChild(childTest, dir);
        ASSERT_GT(child.pid, 0);
        const KillResult result = KillAtRandomMoment(child, rng, acknowledged);
        ASSERT_TRUE(result.killed) << "the child ended on its own with status " << result.status;

        int64_t reopened = -1;
        reopen(reopened);
        // A fatal assertion inside reopen only leaves that function, so the loop has to stop here.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        // The child may die between saving and reporting. After a last report of 7, finding 8 is
        // fine, 6 means a reported value was lost.
        ASSERT_TRUE(reopened == result.lastAcknowledged || reopened == result.lastAcknowledged + 1)
            << "reopened " << what << " " << reopened << ", last acknowledged " << result.lastAcknowledged;
        (reopened == result.lastAcknowledged ? tally->atLast : tally->atNext)++;
        acknowledged = reopened;
    }
}

} // namespace dvtest
