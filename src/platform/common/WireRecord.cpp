/*
 * Turns an AccountRecord into upload values or reply text and back. The order of kKeys ties
 * everything together: recordQuery() pairs values with keys by position, formatRecord() joins
 * those values and adds the temporary flag, and fromFields() reads them by the same positions.
 * Both readers, readRecordQuery() for keyed values and parseRecord() for a reply body, end in
 * fromFields(), so they apply the same limits.
 */
#include "platform/common/WireRecord.h"

#include "platform/common/NumberFormat.h"
#include "platform/common/StatusStrings.h"

namespace wire {
namespace {

// A position here is also a field index in fromFields(). Reordering or inserting a key means
// changing recordQuery(), the calls in fromFields() and the counts 15 and 16 in step.
constexpr std::string_view kKeys[] = {"cash", "se",  "seaa", "seab", "ems", "les", "gls", "noa",
                                      "mas",  "abs", "thr",  "dth",  "ahi", "ast", "semr"};

}  // namespace

AccountRecord freshRecord() {
    // The numbers keep the struct's defaults; only the status strings need filling, because an
    // empty one fails validRecord().
    AccountRecord r;
    r.emblemStatus = noneOwned(kEmblems);
    r.levelStatus = noneOwned(kLevels);
    r.goldLevelStatus = noneOwned(kLevels);
    r.marbleStatus = "1" + noneOwned(kMarbles - 1);  // the first marble is everyone's
    r.abilityStatus = noneOwned(kAbilities);
    r.achievementStatus = noneOwned(kAchievements);
    return r;
}

bool validRecord(const AccountRecord& r) {
    // The bounds below match those in fromFields(). If the two drift apart, a record could pass
    // here and yet be refused when the other side reads it.
    auto in = [](int v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; };
    return in(r.playerCash, 0, kMaxCounter) && in(r.emblemSelected, -1, int64_t(kEmblems) - 1) &&
           in(r.abilityA, -1, int64_t(kAbilities) - 1) && in(r.abilityB, -1, int64_t(kAbilities) - 1) &&
           validStatus(r.emblemStatus, kEmblems) && validStatus(r.levelStatus, kLevels) &&
           validStatus(r.goldLevelStatus, kLevels) && in(r.noArtifacts, 0, kMaxCounter) &&
           validStatus(r.marbleStatus, kMarbles) && validStatus(r.abilityStatus, kAbilities) &&
           in(r.noThrows, 0, kMaxCounter) && in(r.noDeaths, 0, kMaxCounter) &&
           in(r.noAsteroidHits, 0, kMaxCounter) && validStatus(r.achievementStatus, kAchievements) &&
           in(r.marbleSelected, 0, int64_t(kMarbles) - 1);
}

QueryValues recordQuery(const AccountRecord& r) {
    auto n = [](int v) { return std::to_string(v); };
    // The keys are views of the string literals in kKeys and stay valid; the values are copies,
    // independent of r.
    return {{kKeys[0], n(r.playerCash)},     {kKeys[1], n(r.emblemSelected)}, {kKeys[2], n(r.abilityA)},
            {kKeys[3], n(r.abilityB)},       {kKeys[4], r.emblemStatus},      {kKeys[5], r.levelStatus},
            {kKeys[6], r.goldLevelStatus},   {kKeys[7], n(r.noArtifacts)},    {kKeys[8], r.marbleStatus},
            {kKeys[9], r.abilityStatus},     {kKeys[10], n(r.noThrows)},      {kKeys[11], n(r.noDeaths)},
            {kKeys[12], n(r.noAsteroidHits)}, {kKeys[13], r.achievementStatus}, {kKeys[14], n(r.marbleSelected)}};
}

std::string formatRecord(const AccountRecord& r) {
    std::string out;
    for (const auto& [key, value] : recordQuery(r)) {
        out += value;
        out += kField;
    }
    // Each of the 15 values has left a separator behind it, so the flag completes 16 fields with
    // no trailing comma.
    out += r.isTemporary ? "1" : "0";
    return out;
}

namespace {

// Reads the fields left to right, one number() or status() call for each, so the order of the
// calls is the wire order. The caller must pass at least 16 fields, as f[i] is not bounds-checked.
// Strings are copied out, so the result does not depend on the views in f.
std::optional<AccountRecord> fromFields(const std::vector<std::string_view>& f, std::string* badKey) {
    AccountRecord r;
    size_t i = 0;
    bool ok = true;
    auto fail = [&] {
        // Only the first failure is recorded, while i still points at the bad field; index 15 has
        // no key and is reported as "temporary".
        if (ok && badKey) *badKey = i < 15 ? std::string(kKeys[i]) : "temporary";
        ok = false;
    };
    auto number = [&](int& out, int64_t lo, int64_t hi) {
        if (ok) {
            // The cast loses nothing, because the limits passed below all lie within 32 bits.
            if (auto v = parseInteger(f[i], lo, hi)) out = static_cast<int>(*v);
            else fail();
        }
        // Advances after a failure too, while ok stops further fields from being read.
        ++i;
    };
    auto status = [&](std::string& out, size_t length) {
        if (ok) {
            if (validStatus(f[i], length)) out = std::string(f[i]);
            else fail();
        }
        ++i;
    };
    number(r.playerCash, 0, kMaxCounter);
    number(r.emblemSelected, -1, int64_t(kEmblems) - 1);
    number(r.abilityA, -1, int64_t(kAbilities) - 1);
    number(r.abilityB, -1, int64_t(kAbilities) - 1);
    status(r.emblemStatus, kEmblems);
    status(r.levelStatus, kLevels);
    status(r.goldLevelStatus, kLevels);
    number(r.noArtifacts, 0, kMaxCounter);
    status(r.marbleStatus, kMarbles);
    status(r.abilityStatus, kAbilities);
    number(r.noThrows, 0, kMaxCounter);
    number(r.noDeaths, 0, kMaxCounter);
    number(r.noAsteroidHits, 0, kMaxCounter);
    status(r.achievementStatus, kAchievements);
    number(r.marbleSelected, 0, int64_t(kMarbles) - 1);
    int temporary = 0;
    // Any 32-bit integer is accepted for the flag, but only 1 means temporary; 0 and 2 both give
    // false.
    number(temporary, INT32_MIN, INT32_MAX);
    r.isTemporary = temporary == 1;
    if (!ok) return std::nullopt;
    return r;
}

}  // namespace

std::optional<AccountRecord> readRecordQuery(const std::function<std::optional<std::string>(std::string_view)>& value,
                                             std::string* badKey) {
    // Owns the texts that the views in fields point to, so it must live until fromFields()
    // returns.
    std::vector<std::string> texts;
    texts.reserve(15);
    for (std::string_view k : kKeys) {
        std::optional<std::string> v = value(k);
        // All keys are fetched before any value is checked, so a missing last key is reported
        // ahead of a malformed first value.
        if (!v) {
            if (badKey) *badKey = std::string(k);
            return std::nullopt;
        }
        texts.push_back(std::move(*v));
    }
    std::vector<std::string_view> fields(texts.begin(), texts.end());
    // An upload carries no flag, so a fixed "0" fills the sixteenth field and the record reads as
    // not temporary.
    fields.push_back("0");
    return fromFields(fields, badKey);
}

std::optional<AccountRecord> parseRecord(std::string_view body) {
    const auto f = split(body, kField);
    // An exact count is required; a trailing comma would make a seventeenth, empty field and is
    // refused.
    if (f.size() != 16) return std::nullopt;
    return fromFields(f, nullptr);
}

// The pieces are views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, std::string_view sep) {
    std::vector<std::string_view> out;
    // An empty separator would match at start each time without advancing, and the loop would
    // never end.
    if (sep.empty()) {
        out.push_back(text);
        return out;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        // Skips the whole separator, which may be several bytes long, as kBullet is.
        start = at + sep.size();
    }
}

}  // namespace wire
