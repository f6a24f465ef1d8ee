/*
 * Judges nicknames and reduces them to a form in which look-alike names compare equal, using ICU.
 * check() takes the text as it stands and returns the first rule it breaks: encoding, NFC form,
 * length, characters, spacing, then the mix of scripts. It does not repair anything, so typed text
 * should pass through normalize() first. skeleton() is more lenient and accepts names that check()
 * refuses, cleaning and folding them for comparison. Work is done in UTF-16, with conversion from
 * and to UTF-8 at the edges.
 */
#include "platform/common/Nickname.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/common/Utf8.h"

namespace nickname {
namespace {

// UTF-16 of strict UTF-8; nothing when the text is not UTF-8.
std::optional<std::u16string> toUtf16(std::string_view s) {
    if (!utf8::valid(s)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // A first call without a buffer only measures. It reports a buffer overflow for non-empty
    // text, which is expected here and not an error.
    u_strFromUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string out(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    // The buffer has no room for a terminator; ICU reports that as a warning, which U_FAILURE does
    // not count.
    u_strFromUTF8(out.data(), length, nullptr, s.data(), static_cast<int32_t>(s.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

// Measures first and then converts, like toUtf16(). A failed conversion gives an empty string.
std::string toUtf8(const std::u16string& s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, s.data(), static_cast<int32_t>(s.size()), &status);
    std::string out(static_cast<size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, s.data(), static_cast<int32_t>(s.size()), &status);
    return U_FAILURE(status) ? std::string() : out;
}

// ICU owns the returned instance, so it must not be deleted. Missing data throws, since no name
// could be judged without it.
const icu::Normalizer2& nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !n) throw std::runtime_error("ICU has no NFC data");
    return *n;
}

// If ICU fails, the text comes back unchanged.
std::u16string normalized(const std::u16string& s) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out =
        nfc().normalize(icu::UnicodeString(s.data(), static_cast<int32_t>(s.size())), status);
    if (U_FAILURE(status)) return s;
    return std::u16string(out.getBuffer(), static_cast<size_t>(out.length()));
}

struct SpoofCloser {
    void operator()(USpoofChecker* c) const { uspoof_close(c); }
};

// One checker for every thread: ICU's checks on a checker that is no longer
// changed may run concurrently.
const USpoofChecker& spoofChecker() {
    // Built once, by whichever thread comes first; the others wait. If building throws, the next
    // call tries again.
    static const std::unique_ptr<USpoofChecker, SpoofCloser> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* c = uspoof_open(&status);
        uspoof_setChecks(c, USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS | USPOOF_INVISIBLE, &status);
        uspoof_setRestrictionLevel(c, USPOOF_HIGHLY_RESTRICTIVE);
        // One test covers the calls above, because ICU functions do nothing when handed a status
        // that already failed.
        if (U_FAILURE(status)) throw std::runtime_error("ICU cannot check look-alike names");
        return std::unique_ptr<USpoofChecker, SpoofCloser>(c);
    }();
    return *checker;
}

// Visits whole code points, so a surrogate pair reaches fn as one character. U16_NEXT moves i
// forward itself, which is why the loop has no step.
template <class Fn>
void forEachCodePoint(const std::u16string& s, Fn fn) {
    for (int32_t i = 0, n = static_cast<int32_t>(s.size()); i < n;) {
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        fn(c);
    }
}

// Decides on a single character, mostly by its Unicode category; spacing and position are left to
// check().
bool forbiddenCharacter(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        case U_SPACE_SEPARATOR:
            return c != u' ';  // no-break and other spaces look like a space
        default:
            break;
    }
    // For the plain space both sides of the last comparison are true, so it passes; any other
    // white space differs and is refused.
    return c == u',' || c == u'-' || c == 0x2022 ||
           u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_hasBinaryProperty(c, UCHAR_NONCHARACTER_CODE_POINT) || u_isUWhiteSpace(c) != (c == u' ');
}

// Maps characters that look alike to a common one, so two confusable texts give the same result.
// The result is for comparison only, not for display. On failure the input is returned.
std::u16string skeletonOf(const std::u16string& s) {
    const USpoofChecker* sc = &spoofChecker();
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uspoof_getSkeleton(sc, 0, s.data(), static_cast<int32_t>(s.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return s;
    std::u16string out(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    uspoof_getSkeleton(sc, 0, s.data(), static_cast<int32_t>(s.size()), out.data(), length, &status);
    return U_FAILURE(status) ? s : out;
}

// Takes the status of the caller's instance lookup, so both callers leave that check to this
// place. Missing data throws, while a failed normalisation returns the text as it was.
std::u16string normalizedBy(const icu::Normalizer2* form, UErrorCode status, const std::u16string& s) {
    if (U_FAILURE(status) || !form) throw std::runtime_error("ICU has no normalisation data");
    icu::UnicodeString out =
        form->normalize(icu::UnicodeString(s.data(), static_cast<int32_t>(s.size())), status);
    if (U_FAILURE(status)) return s;
    return std::u16string(out.getBuffer(), static_cast<size_t>(out.length()));
}

// Compatibility forms (fullwidth letters, ligatures) folded, case kept.
std::u16string foldCompatibility(const std::u16string& s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* form = icu::Normalizer2::getNFKCInstance(status);
    return normalizedBy(form, status, s);
}

// Case and compatibility forms folded.
std::u16string foldCase(const std::u16string& s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* form = icu::Normalizer2::getNFKCCasefoldInstance(status);
    return normalizedBy(form, status, s);
}

}  // namespace

Verdict check(std::string_view nick) {
    auto text = toUtf16(nick);
    if (!text) return Verdict::notText;
    UErrorCode status = U_ZERO_ERROR;
    // Only tests the form. An "e" followed by a combining acute accent is refused, because NFC has
    // a single character for the pair.
    if (!nfc().isNormalized(icu::UnicodeString(text->data(), static_cast<int32_t>(text->size())), status) ||
        U_FAILURE(status))
        return Verdict::notNormalized;
    // Counts code points, not bytes or UTF-16 units: an emoji stored as a surrogate pair counts as
    // one. A letter and a separate combining mark count as two.
    size_t count = static_cast<size_t>(u_countChar32(text->data(), static_cast<int32_t>(text->size())));
    if (count < kMinLength) return Verdict::tooShort;
    if (count > kMaxLength) return Verdict::tooLong;
    // The whole text is scanned before either flag is read, so a bad character is reported ahead
    // of bad spacing wherever the two occur.
    bool bad = false, badSpace = false;
    UChar32 previous = u' ';  // a leading space reads as a doubled one
    bool first = true;
    forEachCodePoint(*text, [&](UChar32 c) {
        if (forbiddenCharacter(c)) bad = true;
        if (c == u' ' && previous == u' ') badSpace = true;
        // A mark with nothing to sit on.
        if (first && (U_GET_GC_MASK(c) & U_GC_M_MASK)) bad = true;
        previous = c;
        first = false;
    });
    if (bad) return Verdict::badCharacter;
    // After the loop, previous holds the last character, so this catches a trailing space. In "a
    // b" the second space finds a space before it and sets badSpace.
    if (badSpace || previous == u' ') return Verdict::badSpacing;
    status = U_ZERO_ERROR;
    // The result is a set of bits, one for each failed check; whichever of the checks enabled in
    // spoofChecker() fails, the verdict is the same.
    int32_t result =
        uspoof_check2(&spoofChecker(), text->data(), static_cast<int32_t>(text->size()), nullptr, &status);
    if (U_FAILURE(status) || result != 0) return Verdict::mixedScripts;
    return Verdict::ok;
}

// Text that is not UTF-8 is returned untouched, and check() then answers notText for it.
std::string normalize(std::string_view typed) {
    auto text = toUtf16(typed);
    if (!text) return std::string(typed);
    return toUtf8(normalized(*text));
}

// Two names are alike when their skeletons are equal. The look-alike step runs on both sides of
// the case folding, because folding can produce letters that have look-alikes of their own.
std::string skeleton(std::string_view nick) {
    auto text = toUtf16(nick);
    if (!text) return std::string(nick);  // never a valid name: matches nothing but itself
    // Invisible characters go, every kind of space becomes one, and spaces
    // at the ends and doubled ones do not count; then look-alikes and case.
    std::u16string plain;
    forEachCodePoint(normalized(*text), [&](UChar32 c) {
        auto type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR ||
            u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            return;
        if (u_isUWhiteSpace(c) || type == U_SPACE_SEPARATOR) {
            // Adds a space only after a non-space. From "  A  b " the leading spaces are skipped
            // and the double one shrinks, leaving "A b "; the loop at the end removes the last
            // space.
            if (!plain.empty() && plain.back() != u' ') plain += u' ';
            return;
        }
        // A code point needs at most two UTF-16 units. The macro does not check its input, which
        // holds here because c comes from text that passed the UTF-8 test.
        char16_t units[2];
        int32_t n = 0;
        U16_APPEND_UNSAFE(units, n, c);
        plain.append(units, static_cast<size_t>(n));
    });
    while (!plain.empty() && plain.back() == u' ') plain.pop_back();
    // Look-alikes before case, so that "I" still reads as "l".
    return toUtf8(skeletonOf(foldCase(skeletonOf(foldCompatibility(plain)))));
}

}  // namespace nickname
