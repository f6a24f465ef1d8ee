#include "level/LevelDescription.h"

#include <charconv>
#include <cmath>
#include <limits>

std::string LevelFault::message() const {
    return line > 0 ? "line " + std::to_string(line) + ": " + reason : reason;
}

std::string LevelDescription::faultText() const {
    std::string out;
    for (const LevelFault& f : faults) out += f.message() + "\n";
    return out;
}

namespace LevelText {

namespace {

// The lines of a text as views into it, at most `cap` + 1 of them.
std::vector<std::string_view> lineViews(std::string_view text, size_t cap) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (lines.size() <= cap) {
        const size_t lf = text.find('\n', start);
        lines.push_back(
            text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start));
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

}  // namespace

std::vector<std::string> splitLines(std::string_view text) {
    const auto views = lineViews(text, std::numeric_limits<size_t>::max() - 1);
    return std::vector<std::string>(views.begin(), views.end());
}

std::optional<float> parseFloat(std::string_view s) {
    // The invariant form only: no "+", no spaces, no "inf" or "nan", no hex.
    if (s.empty() || s.size() > 64) return std::nullopt;
    size_t i = s[0] == '-' ? 1 : 0;
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
    }
    if (!digits) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        bool exp = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, exp = true;
        if (!exp) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    float v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> parseInt(std::string_view s) {
    if (s.empty() || s.size() > 12 || s[0] == '+') return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string formatFloat(float v) {
    if (!std::isfinite(v)) v = 0;
    if (v == 0) v = 0;  // no "-0"
    char buf[48];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string formatLine(std::string_view name, Vec3 p, Vec3 e, Vec3 s, const PieceExtras& extras) {
    std::string out(name);
    auto f = [&](float v) {
        out += ',';
        out += formatFloat(v);
    };
    auto b = [&](bool v) {
        out += ',';
        out += formatBool(v);
    };
    for (float v : {p.x, p.y, p.z, e.x, e.y, e.z, s.x, s.y, s.z}) f(v);
    if (const auto* pl = std::get_if<PlatformFields>(&extras)) {
        for (float v : {pl->startPosition.x, pl->startPosition.y, pl->startPosition.z, pl->endPosition.x,
                        pl->endPosition.y, pl->endPosition.z})
            f(v);
        b(pl->randomStart);
        b(pl->platformActive);
        for (float v : {pl->linearSpeed, pl->sleepTime, pl->platformAlpha, pl->dampedSpeed}) f(v);
        out += ',' + std::to_string(pl->platformState);
    } else if (const auto* t = std::get_if<TileOnOffFields>(&extras)) {
        b(t->active);
        for (float v :
             {t->timeOn, t->timeOff, t->startDelay, t->lightIntensity, t->timeFlash, t->timeFlashing})
            f(v);
    } else if (const auto* i = std::get_if<ImpulseFields>(&extras)) {
        b(i->variableMode);
        f(i->intensity);
    } else if (const auto* tp = std::get_if<TeleportFields>(&extras)) {
        out += ',' + tp->teleportTo;
    } else if (const auto* sh = std::get_if<ShardFields>(&extras)) {
        out += ',' + std::to_string(sh->shardValue);
    }
    return out;
}

namespace {

class LineReader {
public:
    LineReader(int line, const LevelLimits& limits, std::vector<LevelFault>& faults)
        : line_(line), limits_(limits), faults_(faults) {}

    void fault(std::string reason) {
        if (!failed_ && faults_.size() < limits_.maxFaults) faults_.push_back({line_, std::move(reason)});
        failed_ = true;
    }
    bool failed() const { return failed_; }

    float number(const std::vector<std::string_view>& f, size_t i, float limit, const char* what) {
        if (failed_) return 0;
        const auto v = parseFloat(f[i]);
        if (!v) {
            fault("field " + std::to_string(i) + " (" + what + ") is not a number: \"" + shown(f[i]) + "\"");
            return 0;
        }
        if (std::abs(*v) > limit) {
            fault("field " + std::to_string(i) + " (" + what + ") is out of range: " + shown(f[i]));
            return 0;
        }
        return *v;
    }
    Vec3 vec(const std::vector<std::string_view>& f, size_t i, float limit, const char* what) {
        const float x = number(f, i, limit, what), y = number(f, i + 1, limit, what),
                    z = number(f, i + 2, limit, what);
        return {x, y, z};
    }

    // A field quoted in a message: short, printable.
    static std::string shown(std::string_view s) {
        std::string out;
        for (char c : s.substr(0, 24)) out += (c >= 32 && c < 127) ? c : '?';
        if (s.size() > 24) out += "...";
        return out;
    }

private:
    int line_;
    const LevelLimits& limits_;
    std::vector<LevelFault>& faults_;
    bool failed_ = false;
};

std::vector<std::string_view> splitFields(std::string_view line, size_t cap) {
    std::vector<std::string_view> f;
    size_t start = 0;
    while (f.size() <= cap) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            f.push_back(line.substr(start));
            break;
        }
        f.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    return f;
}

bool printableName(std::string_view s) {
    for (unsigned char c : s)
        if (c < 32 || c == 127) return false;
    return true;
}

// One line; `pieces` counts the pieces read so far.
void readLine(std::string_view text, int lineNo, PieceKinds::Artifact artifact, const LevelLimits& lim,
              LevelDescription& out) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) return;
    LineReader r(lineNo, lim, out.faults);
    if (text.size() > lim.maxLineLength) {
        r.fault("line is longer than " + std::to_string(lim.maxLineLength) + " characters");
        return;
    }
    const auto f = splitFields(text, lim.maxFields);
    if (f.size() > lim.maxFields) {
        r.fault("more than " + std::to_string(lim.maxFields) + " fields");
        return;
    }
    const std::string_view name = f[0];
    const bool artifactLine = name == PieceKinds::kArtifact && artifact == PieceKinds::Artifact::NotAPiece;
    const std::string_view kind = PieceKinds::kindOf(name, artifact);
    if (kind.empty() && !artifactLine) return;  // a camera, a light: not a piece
    if (name.size() > lim.maxNameLength || !printableName(name)) {
        r.fault("the name is too long or holds control characters");
        return;
    }
    const PieceKinds::Extras ex = artifactLine ? PieceKinds::Extras::None : PieceKinds::extrasOf(kind);
    const size_t need = 10 + size_t(PieceKinds::extraFieldCount(ex));
    if (f.size() < need) {
        r.fault(std::string(artifactLine ? "Artefatto" : std::string(kind)) + " needs " +
                std::to_string(need) + " fields, the line has " + std::to_string(f.size()));
        return;
    }
    PieceLine p;
    p.line = lineNo;
    p.position = r.vec(f, 1, lim.maxCoordinate, "position");
    p.eulerAngles = r.vec(f, 4, lim.maxAngle, "rotation");
    p.scale = r.vec(f, 7, lim.maxScale, "scale");
    if (!r.failed())
        for (int a = 0; a < 3; ++a)
            if (std::abs(p.scale[a]) < lim.minScale) {
                r.fault("field " + std::to_string(7 + a) +
                        " (scale) is too small: " + LineReader::shown(f[7 + a]));
                break;
            }
    if (r.failed()) return;
    if (artifactLine) {
        out.artifactPosition = p.position;
        return;
    }
    switch (ex) {
        case PieceKinds::Extras::Platform: {
            PlatformFields pl;
            pl.startPosition = r.vec(f, 10, lim.maxCoordinate, "startPosition");
            pl.endPosition = r.vec(f, 13, lim.maxCoordinate, "endPosition");
            pl.randomStart = parseBool(f[16]);
            pl.platformActive = parseBool(f[17]);
            pl.linearSpeed = r.number(f, 18, lim.maxValue, "linearSpeed");
            pl.sleepTime = r.number(f, 19, lim.maxValue, "sleepTime");
            pl.platformAlpha = r.number(f, 20, lim.maxValue, "platformAlpha");
            pl.dampedSpeed = r.number(f, 21, lim.maxValue, "dampedSpeed");
            if (!r.failed()) {
                const auto st = parseInt(f[22]);
                if (!st || *st < 0 || *st > 1000)
                    r.fault("field 22 (platformState) is not a small integer: \"" + LineReader::shown(f[22]) +
                            "\"");
                else
                    pl.platformState = *st;
            }
            p.extras = pl;
            break;
        }
        case PieceKinds::Extras::TileOnOff: {
            TileOnOffFields t;
            t.active = parseBool(f[10]);
            const char* names[] = {"timeOn",         "timeOff",   "startDelay",
                                   "lightIntensity", "timeFlash", "timeFlashing"};
            float* dst[] = {&t.timeOn,         &t.timeOff,   &t.startDelay,
                            &t.lightIntensity, &t.timeFlash, &t.timeFlashing};
            for (int k = 0; k < 6; ++k) *dst[k] = r.number(f, 11 + k, lim.maxValue, names[k]);
            p.extras = t;
            break;
        }
        case PieceKinds::Extras::Impulse: {
            ImpulseFields i;
            i.variableMode = parseBool(f[10]);
            i.intensity = r.number(f, 11, lim.maxValue, "intensity");
            p.extras = i;
            break;
        }
        case PieceKinds::Extras::Teleport: {
            if (f[10].size() > lim.maxNameLength || !printableName(f[10])) {
                r.fault("field 10 (teleportTo) is too long or holds control characters");
                break;
            }
            p.extras = TeleportFields{std::string(f[10])};
            break;
        }
        case PieceKinds::Extras::Shard: {
            const auto v = parseInt(f[10]);
            if (!v || *v < 0 || *v > lim.maxShardValue)
                r.fault("field 10 (shardValue) is not a whole number from 0 to " +
                        std::to_string(lim.maxShardValue) + ": \"" + LineReader::shown(f[10]) + "\"");
            else
                p.extras = ShardFields{*v};
            break;
        }
        case PieceKinds::Extras::None:
            break;
    }
    if (r.failed()) return;
    if (out.pieces.size() >= lim.maxPieces) {
        r.fault("more than " + std::to_string(lim.maxPieces) + " pieces");
        return;
    }
    p.name = std::string(name);
    p.kind = std::string(kind);
    out.pieces.push_back(std::move(p));
}

template <class Lines>
LevelDescription parseAll(const Lines& lines, size_t bytes, PieceKinds::Artifact artifact,
                          const LevelLimits& lim) {
    LevelDescription out;
    if (bytes > lim.maxBytes) {
        out.faults.push_back({0, "the text is larger than " + std::to_string(lim.maxBytes) + " bytes"});
        return out;
    }
    if (lines.size() > lim.maxLines) {
        out.faults.push_back({0, "the text has more than " + std::to_string(lim.maxLines) + " lines"});
        return out;
    }
    int n = 0;
    for (const auto& line : lines) {
        readLine(std::string_view(line), ++n, artifact, lim, out);
        if (out.faults.size() >= lim.maxFaults || (out.pieces.size() >= lim.maxPieces && !out.faults.empty()))
            break;
    }
    if (!out.faults.empty()) {
        out.pieces.clear();
        out.artifactPosition.reset();
    }
    return out;
}

}  // namespace

LevelDescription parse(std::string_view text, PieceKinds::Artifact artifact, const LevelLimits& limits) {
    if (text.size() > limits.maxBytes)
        return parseAll(std::vector<std::string_view>{}, text.size(), artifact, limits);
    const auto lines = lineViews(text, limits.maxLines);
    return parseAll(lines, text.size(), artifact, limits);
}

LevelDescription parseLines(const std::vector<std::string>& lines, PieceKinds::Artifact artifact,
                            const LevelLimits& limits) {
    size_t bytes = 0;
    for (const auto& l : lines) bytes += l.size() + 1;
    return parseAll(lines, bytes, artifact, limits);
}

}  // namespace LevelText
