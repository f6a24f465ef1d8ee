#include "tools/marble-level/Solver.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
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
#include <tuple>
#include <vector>

#include "level/LevelDescription.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "play/CameraControl.h"
#include "play/SolutionPlayer.h"
#include "tools/marble-level/Replay.h"

namespace fs = std::filesystem;

namespace MarbleLevelSolver {

namespace {

using Clock = std::chrono::steady_clock;

// Set by Ctrl-C (or a TERM or HUP): the search ends as when its budget runs
// out. The workers run in process groups of their own, out of the terminal's
// reach, so the search itself has to stop them.
volatile std::sig_atomic_t gStopSignal = 0;

void onStopSignal(int sig) {
    if (gStopSignal) _exit(128 + sig);  // a second Ctrl-C: at once; the workers die with us
    gStopSignal = sig;
}

void catchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// In a freshly forked worker: the default signal actions, and death with the
// process that forked it, however that one ends.
void becomeWorker(pid_t parent) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
}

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

// A grid ten times as fine, for moves with few rests to throw from (the first,
// above all): trick shots, a flight off a ramp into the end, live in windows
// of a drag or two that fall between the coarse grid's steps, with falls on
// both sides.
std::vector<SolutionThrow> fineThrows() {
    std::vector<float> powers;
    for (float p = 1; p < 6; p += 0.25f) powers.push_back(p);
    for (float p = 6; p < 40; p += 1) powers.push_back(p);
    for (float p = 40; p < 100; p += 2.5f) powers.push_back(p);
    for (float p = 100; p <= 220; p += 5) powers.push_back(p);
    std::vector<SolutionThrow> out;
    for (int a = 0; a < 3600; a += 25)
        for (float p : powers) out.push_back({p, float(a) / 10});
    return out;
}

struct Node {
    std::vector<SolutionThrow> throws;
    Vec3 at{0};
    double time = 0;  // game seconds at the rest: the phase of the timed pieces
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
        // Pieces a marble flies from; elsewhere a gap between two pieces at one
        // height is no way on (the rows of a serpent lie a jump apart).
        auto launches = [](const std::string& k) {
            return k == "Ramp30" || k == "FrostedRamp30" || k == "SmallRamp" || k == "JumpingTile" ||
                   k == "Pipe_Accelerated" || k == "HoveringTile" || k.rfind("Platform", 0) == 0;
        };
        auto isExit = [](const std::string& k) {
            return k == "TileTeleportOut" || k == "TeleportOut" || k == "TeleportExitOnly";
        };
        // An entrance leads to the first piece built as the exit it names.
        auto exitOf = [&](size_t i) {
            const auto* t = std::get_if<TeleportFields>(&pieces_[i].extras);
            for (size_t j = 0; t && j < n; ++j)
                if (pieces_[j].kind == t->teleportTo) return j;
            return n;
        };
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                if (i == j) continue;
                const Vec3 d = pieces_[j].position - pieces_[i].position;
                const float flat = std::hypot(d.x, d.z);
                float w = -1;
                if (flat < 4.6f && std::fabs(d.y) < 2.6f)
                    w = glm::length(d);
                else if (flat < 12.5f && std::fabs(d.y) < 6 && (launches(pieces_[i].kind) || d.y < -0.4f))
                    w = glm::length(d) * 1.5f;  // a jump, or a drop to a lower piece
                if (pieces_[i].kind == "TileTeleportIn" && isExit(pieces_[j].kind))
                    w = j == exitOf(i) ? 4 : -1;        // only to the exit it names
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
    double time = 0;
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

// The line an outcome travels in from a simulating process, read back.
Outcome parseOutcome(const std::string& line) {
    std::istringstream in(line);
    Outcome out;
    in >> out.candidate >> out.what >> out.at.x >> out.at.y >> out.at.z >> out.time;
    return out;
}

std::string outcomeLine(size_t candidate, char what, Vec3 at) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%zu %c %.4f %.4f %.4f %.3f\n", candidate, what, double(at.x),
                  double(at.y), double(at.z), Time::time());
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
            const pid_t self = getpid();
            const pid_t pid = fork();
            if (pid == 0) {
                becomeWorker(self);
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

// Starts `simulate` in a worker process of its own group, writing to the pipe
// `fds` (whose write end is closed here); returns the worker's id.
pid_t startSimulating(const std::string& levelText, int levelNumber, const std::vector<SolutionThrow>& prefix,
                      const std::vector<std::pair<size_t, SolutionThrow>>& tries, const int fds[2]) {
    std::fflush(nullptr);
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        becomeWorker(self);
        close(fds[0]);
        setpgid(0, 0);
        simulate(levelText, levelNumber, prefix, tries, fds[1]);
    }
    close(fds[1]);
    return pid;
}

// ---- checking a solution as the replay command does --------------------------

std::string selfExe() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("marble-level") : p.string();
}

// Replays in a fresh process of this tool, exactly as `marble-level replay`,
// and returns what it printed.
std::string replayInFreshProcess(const std::string& levelText, int levelNumber,
                                 const std::vector<SolutionThrow>& throws) {
    char dirTemplate[] = "/tmp/marble-solve-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return "";
    const std::string levelFile = std::string(dir) + "/level.txt";
    const std::string solutionFile = std::string(dir) + "/solution.txt";
    std::ofstream(levelFile, std::ios::binary) << levelText;
    std::ofstream(solutionFile, std::ios::binary) << SolutionPlayer::write(throws);
    int pipefd[2];
    std::string out;
    if (pipe(pipefd) == 0) {
        const std::string exe = selfExe(), number = std::to_string(levelNumber);
        std::fflush(nullptr);
        const pid_t self = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            becomeWorker(self);
            dup2(pipefd[1], 1);
            close(pipefd[0]);
            // The running program itself, even if a build has since replaced its file.
            execl("/proc/self/exe", exe.c_str(), "replay", levelFile.c_str(), solutionFile.c_str(), "--level",
                  number.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipefd[1]);
        char buf[512];
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        close(pipefd[0]);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return out;
}

bool finishesInFreshProcess(const std::string& levelText, int levelNumber,
                            const std::vector<SolutionThrow>& throws) {
    const std::string out = replayInFreshProcess(levelText, levelNumber, throws);
    return out.find("finished in " + std::to_string(throws.size()) + " moves") != std::string::npos &&
           out.find("not finished") == std::string::npos;
}

// A partial solution replays when a fresh replay makes every throw and the
// marble is still on the track after the last.
bool restsInFreshProcess(const std::string& levelText, int levelNumber,
                         const std::vector<SolutionThrow>& throws) {
    const std::string out = replayInFreshProcess(levelText, levelNumber, throws);
    return out.find("all " + std::to_string(throws.size()) + " throws made") != std::string::npos;
}

bool hasTimedPieces(const LevelDescription& level) {
    for (const PieceLine& p : level.pieces)
        if (p.kind == "Platform0W" || p.kind == "Platform2W" || p.kind == "TileOnOff" ||
            p.name.rfind("TileInstable", 0) == 0)
            return true;
    return false;
}

// One throw to try from one rest.
struct Try {
    size_t node = 0;
    SolutionThrow t;
};

// What a try did: 'R' rested at `at`, 'D' finished, 'F' fell or failed.
struct Result {
    char what = 'F';
    Vec3 at{0};
    double time = 0;
};

}  // namespace

int solve(const std::string& levelName, const std::string& levelText, int levelNumber, const Options& o) {
    const LevelDescription level = LevelText::parse(levelText);
    if (!level.ok()) {
        std::fprintf(stderr, "%s: %s", levelName.c_str(), level.faultText().c_str());
        return 2;
    }
    const TrackDistance toEnd(level);
    const std::vector<SolutionThrow> candidates = candidateThrows(), fine = fineThrows();
    const bool timed = hasTimedPieces(level);
    const auto started = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    const bool tty = isatty(2);
    gStopSignal = 0;
    catchStopSignals();

    std::vector<Node> nodes;  // every rest kept, in the order found
    Node root;
    root.throws = o.after;
    for (const PieceLine& p : level.pieces)
        if (p.kind == "Start") root.at = p.position;
    root.toEnd = toEnd(root.at);
    nodes.push_back(root);
    std::vector<bool> located{false};  // the rest's place reported by a simulating process
    std::vector<size_t> frontier{0};
    size_t explored = 0, simulated = 0;
    size_t nearest = 0;  // the kept rest nearest the end
    std::optional<std::vector<SolutionThrow>> solution;
    int depth = 0;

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
            levelName.c_str(), int(o.after.size()) + depth + 1, explored, simulated,
            double(nodes[nearest].toEnd),
            solution ? ("best " + std::to_string(solution->size()) + " moves").c_str() : "no finish yet",
            std::max(0.0, o.budget - now));
        if (!o.progress) return;
        if (tty)
            std::fprintf(stderr, "\r%-150s", buf);
        else
            std::fprintf(stderr, "%s\n", buf);
    };

    // Rests at nearly the same place are one; where pieces move or switch,
    // only if the clock of the pieces is the same too.
    auto merged = [&](Vec3 at, double time) {
        for (const Node& n : nodes)
            if (glm::distance(n.at, at) < kMergeDistance && (!timed || std::fabs(n.time - time) < 0.1))
                return true;
        return false;
    };

    bool outOfTime = false;
    std::vector<size_t> next;
    std::vector<std::vector<SolutionThrow>> finishes;

    // Plays every try on up to o.jobs processes; a try's result lands in
    // results[k]. Stops early once a finish has replayed in a fresh process.
    auto runRound = [&](const std::vector<Try>& tries, std::vector<Result>& results) {
        results.assign(tries.size(), Result{});
        // Tries grouped by their rest, in chunks small enough to keep every process busy.
        std::map<size_t, std::vector<size_t>> byNode;
        for (size_t k = 0; k < tries.size(); ++k) byNode[tries[k].node].push_back(k);
        const size_t chunk =
            std::max<size_t>(8, std::min<size_t>(candidates.size(), tries.size() / size_t(o.jobs * 4) + 1));
        struct Job {
            size_t node;
            std::vector<size_t> tries;
        };
        std::deque<Job> jobs;
        for (const auto& [n, ks] : byNode)
            for (size_t c = 0; c < ks.size(); c += chunk)
                jobs.push_back({n, std::vector<size_t>(ks.begin() + long(c),
                                                       ks.begin() + long(std::min(ks.size(), c + chunk)))});
        struct Running {
            pid_t pid = -1;
            int fd = -1;
            Job job;
            std::string buffer;
        };
        std::vector<Running> running;
        while (!jobs.empty() || !running.empty()) {
            if (elapsed() > o.budget || gStopSignal) {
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
                std::vector<std::pair<size_t, SolutionThrow>> mine;
                for (size_t k : r.job.tries) mine.push_back({k, tries[k].t});
                r.pid = startSimulating(levelText, levelNumber, nodes[r.job.node].throws, mine, fds);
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
                    const Outcome out = parseOutcome(r.buffer.substr(0, eol));
                    r.buffer.erase(0, eol + 1);
                    const size_t from = r.job.node;
                    if (out.what == 'S') {
                        if (!located[from]) {
                            located[from] = true;
                            nodes[from].at = out.at, nodes[from].time = out.time;
                            nodes[from].toEnd = toEnd(out.at);
                        }
                        continue;
                    }
                    ++simulated;
                    if (out.candidate >= tries.size()) continue;
                    results[out.candidate] = {out.what, out.at, out.time};
                    std::vector<SolutionThrow> throws = nodes[from].throws;
                    throws.push_back(tries[out.candidate].t);
                    if (out.what == 'D') {
                        finishes.push_back(throws);
                    } else if (out.what == 'R' && !merged(out.at, out.time)) {
                        nodes.push_back(Node{throws, out.at, out.time, toEnd(out.at)});
                        located.push_back(true);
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
                if (finishesInFreshProcess(levelText, levelNumber, finishes.back()))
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
    };

    while (!solution && !outOfTime && depth < o.maxMoves && !frontier.empty()) {
        next.clear();
        // The fine grid while it costs no more than half a full beam of the coarse one.
        const bool useFine =
            o.grid == Grid::Fine ||
            (o.grid == Grid::Auto && frontier.size() * fine.size() * 2 <= size_t(o.beam) * candidates.size());
        std::vector<Try> tries;
        for (size_t n : frontier)
            for (const SolutionThrow& t : useFine ? fine : candidates) tries.push_back({n, t});
        std::vector<Result> results;
        runRound(tries, results);
        // The grid is coarse between the drags where the outcome changes (a
        // throw that stops short and one that rolls off, or stops far on):
        // halve those gaps, for as many rounds as asked.
        for (int round = 0; round < o.refine && !solution && !outOfTime; ++round) {
            std::vector<Try> finer;
            for (size_t k = 0; k + 1 < tries.size(); ++k) {
                const Try &a = tries[k], &b = tries[k + 1];
                if (a.node != b.node || a.t.angle != b.t.angle || b.t.power - a.t.power < 0.2f) continue;
                const Result &ra = results[k], &rb = results[k + 1];
                if (ra.what == 'F' && rb.what == 'F') continue;
                if (ra.what == rb.what && glm::distance(ra.at, rb.at) < 2 * kMergeDistance) continue;
                const Node& from = nodes[a.node];
                auto gain = [&](const Result& r) { return r.what == 'R' && toEnd(r.at) < from.toEnd; };
                // Where the kind of outcome changes (a rest, a fall, a finish) a
                // throw between may do what neither does: a flight into the end.
                if (ra.what == rb.what && !gain(ra) && !gain(rb)) continue;
                finer.push_back({a.node, {0.5f * (a.t.power + b.t.power), a.t.angle}});
            }
            if (finer.empty()) break;
            // Merged back in power order, so the next round halves the new gaps.
            std::vector<Result> finerResults;
            runRound(finer, finerResults);
            std::vector<Try> all = tries;
            std::vector<Result> allResults = results;
            all.insert(all.end(), finer.begin(), finer.end());
            allResults.insert(allResults.end(), finerResults.begin(), finerResults.end());
            std::vector<size_t> order(all.size());
            for (size_t k = 0; k < order.size(); ++k) order[k] = k;
            std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
                return std::tie(all[x].node, all[x].t.angle, all[x].t.power) <
                       std::tie(all[y].node, all[y].t.angle, all[y].t.power);
            });
            tries.clear(), results.clear();
            for (size_t k : order) tries.push_back(all[k]), results.push_back(allResults[k]);
        }
        // Keep the rests nearest the end for the next move.
        std::sort(next.begin(), next.end(),
                  [&](size_t a, size_t b) { return nodes[a].toEnd < nodes[b].toEnd; });
        if (next.size() > size_t(o.beam)) next.resize(size_t(o.beam));
        frontier = next;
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
    // No finish: the rest nearest the end whose throws a fresh replay makes
    // all of, to go on from with --after.
    std::vector<size_t> order(nodes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return nodes[a].toEnd < nodes[b].toEnd; });
    const Node* best = nullptr;
    for (size_t i = 0; i < order.size() && i < 8 && !best; ++i) {
        const Node& n = nodes[order[i]];
        if (n.throws.empty() || restsInFreshProcess(levelText, levelNumber, n.throws)) best = &n;
    }
    std::printf(
        "# %s: not finished (%s), no solution found. The best so far is only partial: %zu throws "
        "that end %.1f from the end%s.\n",
        levelName.c_str(),
        gStopSignal ? "stopped"
        : outOfTime ? "out of time"
                    : "no rest left to try",
        best ? best->throws.size() : size_t(0), best ? double(best->toEnd) : 0.0,
        best ? "" : " (none of the nearest replayed)");
    if (best) {
        for (const SolutionThrow& t : best->throws)
            std::printf("# partial: %g %g\n", double(t.power), double(t.angle));
        if (!o.partialFile.empty()) {
            std::ofstream f(o.partialFile, std::ios::binary);
            f << "# " << levelName << ": partial, does not finish; go on with solve --after\n"
              << SolutionPlayer::write(best->throws);
        }
    }
    return 1;
}

namespace {

// One process's work: the level played to the rest after `prefix`, then each
// of `tries` from there.
struct Batch {
    std::vector<SolutionThrow> prefix;
    std::vector<SolutionThrow> tries;
};

// Plays every batch on up to `jobs` processes at once; the endings of batch b's
// tries, in order, are endings[b].
std::vector<std::vector<Outcome>> playBatches(const std::string& levelText, int levelNumber,
                                              const std::vector<Batch>& batches, int jobs) {
    std::vector<std::vector<Outcome>> endings(batches.size());
    struct Running {
        pid_t pid;
        int fd;
        size_t b;
        std::string text;
    };
    std::vector<Running> running;
    size_t next = 0;
    auto finish = [&](Running& r) {
        close(r.fd);
        waitpid(r.pid, nullptr, 0);
        endings[r.b].assign(batches[r.b].tries.size(), Outcome{});
        std::istringstream lines(r.text);
        for (std::string line; std::getline(lines, line);) {
            const Outcome e = parseOutcome(line);
            if (e.what != 'S' && e.candidate < endings[r.b].size()) endings[r.b][e.candidate] = e;
        }
    };
    while ((next < batches.size() || !running.empty()) && !gStopSignal) {
        while (next < batches.size() && int(running.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) break;
            std::vector<std::pair<size_t, SolutionThrow>> tries;
            for (const SolutionThrow& t : batches[next].tries) tries.push_back({tries.size(), t});
            const pid_t pid = startSimulating(levelText, levelNumber, batches[next].prefix, tries, fds);
            running.push_back({pid, fds[0], next++, {}});
        }
        std::vector<pollfd> pfds;
        for (const Running& r : running) pfds.push_back({r.fd, POLLIN, 0});
        if (poll(pfds.data(), pfds.size(), 200) <= 0) continue;
        for (size_t i = running.size(); i-- > 0;) {
            if (!(pfds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(running[i].fd, buf, sizeof buf);
            if (n > 0) {
                running[i].text.append(buf, size_t(n));
                continue;
            }
            finish(running[i]);
            running.erase(running.begin() + long(i));
        }
    }
    for (Running& r : running) kill(-r.pid, SIGKILL), kill(r.pid, SIGKILL), finish(r);
    return endings;
}

// The same stop: on the same tile or the next one, as a player aiming for it sees.
bool sameStop(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z) < 2 && std::fabs(a.y - b.y) < 0.5f; }

bool endsAs(const Outcome& e, const Outcome& goal) {
    return goal.what != 'F' && e.what == goal.what && (goal.what == 'D' || sameStop(e.at, goal.at));
}

// The eight neighbours of a throw, `dPower` and `dAngle` apart.
std::vector<SolutionThrow> neighboursOf(const SolutionThrow& t, float dPower, float dAngle) {
    std::vector<SolutionThrow> out;
    for (int dp = -1; dp <= 1; ++dp)
        for (int da = -1; da <= 1; ++da)
            if (dp || da)
                out.push_back(
                    {std::clamp(t.power + float(dp) * dPower, 1.0f, 220.0f), t.angle + float(da) * dAngle});
    return out;
}

}  // namespace

int tolerance(const std::string& levelName, const std::string& levelText, int levelNumber,
              const std::vector<SolutionThrow>& throws, int jobs, float dPower, float dAngle) {
    catchStopSignals();
    // Per throw: the throw itself first, then its eight neighbours.
    std::vector<Batch> batches;
    for (size_t k = 0; k < throws.size(); ++k) {
        Batch b{{throws.begin(), throws.begin() + long(k)}, {throws[k]}};
        for (const SolutionThrow& n : neighboursOf(throws[k], dPower, dAngle)) b.tries.push_back(n);
        batches.push_back(std::move(b));
    }
    const auto endings = playBatches(levelText, levelNumber, batches, jobs);
    if (gStopSignal) {
        std::printf("%s: stopped\n", levelName.c_str());
        return 1;
    }
    int worst = 9;
    size_t worstK = 0;
    for (size_t k = 0; k < throws.size(); ++k) {
        const auto& o = endings[k];
        int held = 0;
        for (size_t c = 1; c < o.size(); ++c) held += endsAs(o[c], o[0]);
        std::printf("%s: throw %zu (%g %g): %s; %d of 8 neighbours do the same\n", levelName.c_str(), k + 1,
                    double(throws[k].power), double(throws[k].angle),
                    o.empty() || o[0].what == 'F' ? "does not rest"
                    : o[0].what == 'D'            ? "finishes"
                                                  : "rests",
                    held);
        if (held < worst) worst = held, worstK = k;
    }
    if (!throws.empty())
        std::printf(
            "%s: the least forgiving throw is %zu: %d of 8 neighbours (drag %g, %g degrees) do the same\n",
            levelName.c_str(), worstK + 1, worst, double(dPower), double(dAngle));
    return 0;
}

}  // namespace MarbleLevelSolver
