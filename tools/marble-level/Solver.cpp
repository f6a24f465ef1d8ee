#include "tools/marble-level/Solver.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <queue>
#include <sstream>
#include <vector>

#include "level/LevelDescription.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "play/CameraControl.h"
#include "play/SolutionPlayer.h"
#include "tools/marble-level/Replay.h"

namespace fs = std::filesystem;

namespace MarbleLevelSolver {

namespace {

using Clock = std::chrono::steady_clock;

// Rests closer than this are one rest: the marble stops at nearly the same place.
constexpr float kMergeDistance = 0.6f;

// The choices a player's pointer gives: a ring of directions and a ladder of
// drags. Short ones lie close together: on flat ground a marble slower than
// the level's brake speed stops within a few tiles, a faster one rolls on, so
// the drags that stop somewhere are the few shortest.
std::vector<SolutionThrow> candidateThrows() {
    static const float powers[] = {1, 2,  3,  3.5f, 4,  4.5f, 5,  5.25f, 5.5f, 5.75f, 6,  7,
                                   9, 12, 16, 22,   30, 42,   60, 85,    120,  170,   220};
    std::vector<SolutionThrow> out;
    for (int a = 0; a < 360; a += 5)
        for (float p : powers) out.push_back({p, float(a)});
    return out;
}

struct Node {
    std::vector<SolutionThrow> throws;
    Vec3 at{0};
    float toEnd = 0;  // along the track
};

// Distance along the track to the end: pieces joined to their neighbours (and
// teleport entrances to exits), walked back from the end.
class TrackDistance {
public:
    explicit TrackDistance(const LevelDescription& level) {
        for (const PieceLine& p : level.pieces)
            if (p.kind != "Shard" && p.kind != "FlagHolder" && p.kind != "Artefatto") pieces_.push_back(p);
        const size_t n = pieces_.size();
        dist_.assign(n, std::numeric_limits<float>::max());
        std::vector<std::vector<std::pair<size_t, float>>> next(n);
        auto isExit = [](const std::string& k) {
            return k == "TileTeleportOut" || k == "TeleportOut" || k == "TeleportExitOnly";
        };
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                if (i == j) continue;
                const Vec3 d = pieces_[j].position - pieces_[i].position;
                const float flat = std::hypot(d.x, d.z);
                float w = -1;
                if (flat < 4.6f && std::fabs(d.y) < 2.6f)
                    w = glm::length(d);
                else if (flat < 12.5f && std::fabs(d.y) < 6)
                    w = glm::length(d) * 1.5f;  // a jump or a drop
                if (pieces_[i].kind == "TileTeleportIn" && isExit(pieces_[j].kind)) w = 4;
                if (w >= 0) next[j].push_back({i, w});  // walked backwards from the end
            }
        std::priority_queue<std::pair<float, size_t>, std::vector<std::pair<float, size_t>>, std::greater<>>
            q;
        for (size_t i = 0; i < n; ++i)
            if (pieces_[i].kind == "End") dist_[i] = 0, q.push({0, i});
        while (!q.empty()) {
            const auto [d, i] = q.top();
            q.pop();
            if (d > dist_[i]) continue;
            for (const auto& [j, w] : next[i])
                if (d + w < dist_[j]) dist_[j] = d + w, q.push({d + w, j});
        }
    }
    float operator()(Vec3 at) const {
        float best = std::numeric_limits<float>::max();
        for (size_t i = 0; i < pieces_.size(); ++i) {
            const float d = glm::distance(at, pieces_[i].position);
            if (d < 6 && dist_[i] < std::numeric_limits<float>::max()) best = std::min(best, d + dist_[i]);
        }
        if (best == std::numeric_limits<float>::max()) {
            best = 1000;
            for (size_t i = 0; i < pieces_.size(); ++i)
                if (pieces_[i].kind == "End")
                    best = std::min(best, 100 + glm::distance(at, pieces_[i].position));
        }
        return best;
    }

private:
    std::vector<PieceLine> pieces_;
    std::vector<float> dist_;
};

// ---- the simulating processes -------------------------------------------------

struct Outcome {
    size_t candidate = 0;
    char what = 'F';  // R came to rest, D finished, F fell or failed
    Vec3 at{0};
};

void writeLine(int fd, const std::string& s) {
    const char* p = s.data();
    size_t left = s.size();
    while (left) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) return;
        p += n, left -= size_t(n);
    }
}

std::string outcomeLine(size_t candidate, char what, Vec3 at) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%zu %c %.4f %.4f %.4f\n", candidate, what, double(at.x), double(at.y),
                  double(at.z));
    return buf;
}

Vec3 marbleAt() {
    GameObject* m = SceneManager::activeScene().find("Marble");
    return m ? m->position() : Vec3(0);
}

// In a process of its own: the level played from its start to the rest after
// `prefix`, then each throw of `tries` made from that very state in a copy of
// the process, one line of outcome each on `fd`. Every copy starts from the
// same state a fresh replay reaches, elements' clocks included.
[[noreturn]] void simulate(const std::string& levelText, int levelNumber,
                           const std::vector<SolutionThrow>& prefix,
                           const std::vector<std::pair<size_t, SolutionThrow>>& tries, int fd) {
    MarbleLevelReplay::startLevel(levelText, levelNumber);
    std::optional<size_t> mine;  // the candidate of this copy
    SolutionPlayer::Options o;
    o.atRest = [&](size_t k) -> std::optional<SolutionThrow> {
        if (k < prefix.size()) return std::nullopt;
        if (mine) {
            writeLine(fd, outcomeLine(*mine, 'R', marbleAt()));
            _exit(0);
        }
        writeLine(fd, outcomeLine(0, 'S', marbleAt()));
        for (const auto& [index, t] : tries) {
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                mine = index;
                return t;
            }
            int status = 0;
            if (pid > 0) waitpid(pid, &status, 0);
            if (pid < 0 || !WIFEXITED(status)) writeLine(fd, outcomeLine(index, 'F', Vec3(0)));
        }
        _exit(0);
    };
    const ReplayResult r = SolutionPlayer::replayLevel(levelNumber, prefix, o);
    if (mine)
        writeLine(fd, outcomeLine(*mine, r.finished ? 'D' : 'F', marbleAt()));
    else  // the prefix itself no longer reaches its rest
        for (const auto& tr : tries) writeLine(fd, outcomeLine(tr.first, 'F', Vec3(0)));
    _exit(0);
}

struct Job {
    size_t node = 0;
    std::vector<std::pair<size_t, SolutionThrow>> tries;
};

struct Running {
    pid_t pid = -1;
    int fd = -1;
    Job job;
    std::string buffer;
};

// ---- checking a solution as the replay command does --------------------------

std::string selfExe() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("marble-level") : p.string();
}

// Replays in a fresh process of this tool, exactly as `marble-level replay`.
bool replaysInFreshProcess(const std::string& levelText, int levelNumber,
                           const std::vector<SolutionThrow>& throws) {
    char dirTemplate[] = "/tmp/marble-solve-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return false;
    const std::string levelFile = std::string(dir) + "/level.txt";
    const std::string solutionFile = std::string(dir) + "/solution.txt";
    std::ofstream(levelFile, std::ios::binary) << levelText;
    std::ofstream(solutionFile, std::ios::binary) << SolutionPlayer::write(throws);
    int pipefd[2];
    bool finished = false;
    if (pipe(pipefd) == 0) {
        const std::string exe = selfExe(), number = std::to_string(levelNumber);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(pipefd[1], 1);
            close(pipefd[0]);
            execl(exe.c_str(), exe.c_str(), "replay", levelFile.c_str(), solutionFile.c_str(), "--level",
                  number.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipefd[1]);
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        close(pipefd[0]);
        if (pid > 0) waitpid(pid, nullptr, 0);
        const std::string want = "finished in " + std::to_string(throws.size()) + " moves";
        finished = out.find(want) != std::string::npos;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return finished;
}

}  // namespace

int solve(const std::string& levelName, const std::string& levelText, int levelNumber, const Options& o) {
    const LevelDescription level = LevelText::parse(levelText);
    if (!level.ok()) {
        std::fprintf(stderr, "%s: %s", levelName.c_str(), level.faultText().c_str());
        return 2;
    }
    const TrackDistance toEnd(level);
    const std::vector<SolutionThrow> candidates = candidateThrows();
    const auto started = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    const bool tty = isatty(2);

    std::vector<Node> nodes;  // every rest kept, in the order found
    Node root;
    for (const PieceLine& p : level.pieces)
        if (p.kind == "Start") root.at = p.position;
    root.toEnd = toEnd(root.at);
    nodes.push_back(root);
    std::vector<size_t> frontier{0};
    size_t explored = 0, simulated = 0;
    size_t nearest = 0;  // the kept rest nearest the end
    std::optional<std::vector<SolutionThrow>> solution;
    int depth = 0;
    std::string status;

    auto showProgress = [&](bool force) {
        static double last = -1;
        const double now = elapsed();
        if (!force && now - last < (tty ? 0.25 : 10)) return;
        last = now;
        char buf[256];
        std::snprintf(
            buf, sizeof buf,
            "%s: move %d, %zu rests explored, %zu throws tried, nearest the end %.1f away, %s, %.0f s "
            "left",
            levelName.c_str(), depth + 1, explored, simulated, double(nodes[nearest].toEnd),
            solution ? ("best " + std::to_string(solution->size()) + " moves").c_str() : "no finish yet",
            std::max(0.0, o.budget - now));
        if (!o.progress) return;
        if (tty)
            std::fprintf(stderr, "\r%-150s", buf);
        else
            std::fprintf(stderr, "%s\n", buf);
    };

    auto merged = [&](Vec3 at) {
        for (const Node& n : nodes)
            if (glm::distance(n.at, at) < kMergeDistance) return true;
        return false;
    };

    bool outOfTime = false;
    while (!solution && !outOfTime && depth < o.maxMoves && !frontier.empty()) {
        // The frontier's rests, each with every candidate, in chunks small
        // enough to keep every process busy.
        std::deque<Job> jobs;
        const size_t chunk = std::max<size_t>(
            8, std::min<size_t>(candidates.size(), candidates.size() * frontier.size() / size_t(o.jobs * 4)));
        for (size_t n : frontier)
            for (size_t c = 0; c < candidates.size(); c += chunk) {
                Job j;
                j.node = n;
                for (size_t k = c; k < std::min(candidates.size(), c + chunk); ++k)
                    j.tries.push_back({k, candidates[k]});
                jobs.push_back(std::move(j));
            }
        std::vector<size_t> next;
        std::vector<Running> running;
        std::vector<std::vector<SolutionThrow>> finishes;
        while ((!jobs.empty() || !running.empty())) {
            if (elapsed() > o.budget) {
                outOfTime = true;
                jobs.clear();
                for (Running& r : running) kill(-r.pid, SIGKILL), kill(r.pid, SIGKILL);
            }
            while (!outOfTime && !jobs.empty() && int(running.size()) < o.jobs) {
                int fds[2];
                if (pipe(fds) != 0) break;
                Running r;
                r.job = std::move(jobs.front());
                jobs.pop_front();
                std::fflush(nullptr);
                const pid_t pid = fork();
                if (pid == 0) {
                    close(fds[0]);
                    setpgid(0, 0);
                    simulate(levelText, levelNumber, nodes[r.job.node].throws, r.job.tries, fds[1]);
                }
                close(fds[1]);
                r.pid = pid;
                r.fd = fds[0];
                running.push_back(std::move(r));
            }
            std::vector<pollfd> pfds;
            for (const Running& r : running) pfds.push_back({r.fd, POLLIN, 0});
            if (pfds.empty()) break;
            poll(pfds.data(), pfds.size(), 200);
            for (size_t i = 0; i < running.size();) {
                Running& r = running[i];
                bool closed = false;
                if (pfds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    char buf[4096];
                    const ssize_t n = read(r.fd, buf, sizeof buf);
                    if (n <= 0)
                        closed = true;
                    else
                        r.buffer.append(buf, size_t(n));
                }
                size_t eol;
                while ((eol = r.buffer.find('\n')) != std::string::npos) {
                    std::istringstream line(r.buffer.substr(0, eol));
                    r.buffer.erase(0, eol + 1);
                    Outcome out;
                    line >> out.candidate >> out.what >> out.at.x >> out.at.y >> out.at.z;
                    Node& from = nodes[r.job.node];
                    if (out.what == 'S') {
                        if (from.throws.empty()) from.at = out.at, from.toEnd = toEnd(out.at);
                        continue;
                    }
                    ++simulated;
                    if (out.candidate >= candidates.size()) continue;
                    std::vector<SolutionThrow> throws = from.throws;
                    throws.push_back(candidates[out.candidate]);
                    if (out.what == 'D') {
                        finishes.push_back(throws);
                    } else if (out.what == 'R' && !merged(out.at)) {
                        Node n{throws, out.at, toEnd(out.at)};
                        nodes.push_back(std::move(n));
                        next.push_back(nodes.size() - 1);
                        if (nodes.back().toEnd < nodes[nearest].toEnd) nearest = nodes.size() - 1;
                    }
                }
                if (closed) {
                    close(r.fd);
                    waitpid(r.pid, nullptr, 0);
                    ++explored;
                    running.erase(running.begin() + long(i));
                    pfds.erase(pfds.begin() + long(i));
                } else {
                    ++i;
                }
            }
            showProgress(false);
            // A finish at this move is as few moves as the search can find:
            // once one replays in a fresh process, the rest of the move is moot.
            while (!finishes.empty() && !solution) {
                if (replaysInFreshProcess(levelText, levelNumber, finishes.back()))
                    solution = finishes.back();
                finishes.pop_back();
            }
            if (solution) {
                jobs.clear();
                for (Running& r : running) kill(-r.pid, SIGKILL), kill(r.pid, SIGKILL);
            }
        }
        for (Running& r : running) {
            close(r.fd);
            waitpid(r.pid, nullptr, 0);
        }
        // Keep the rests nearest the end for the next move.
        std::sort(next.begin(), next.end(),
                  [&](size_t a, size_t b) { return nodes[a].toEnd < nodes[b].toEnd; });
        if (next.size() > size_t(o.beam)) next.resize(size_t(o.beam));
        frontier = std::move(next);
        if (!solution) ++depth;
    }
    showProgress(true);
    if (o.progress && tty) std::fputc('\n', stderr);
    const double took = elapsed();
    if (solution) {
        std::printf("# %s: %zu moves, found by the solver in %.0f s\n", levelName.c_str(), solution->size(),
                    took);
        std::fputs(SolutionPlayer::write(*solution).c_str(), stdout);
        return 0;
    }
    std::printf("# %s: not finished (%s); the throws to the rest nearest the end, %.1f from it:\n",
                levelName.c_str(), outOfTime ? "out of time" : "no rest left to try",
                double(nodes[nearest].toEnd));
    std::string partial = SolutionPlayer::write(nodes[nearest].throws);
    std::printf("%s", partial.c_str());
    return 1;
}

}  // namespace MarbleLevelSolver
