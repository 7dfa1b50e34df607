/*
 * Turns requests and answers into single lines of text and back. RequestLine and AnswerLine build
 * their lines field by field with Append, which escapes the values; ParseRequest and ParseAnswer
 * split a line with FieldsOf, which undoes the escaping, and then look the fields up by name, so
 * their order is free. Parsing is strict: a malformed, repeated, lacking or unknown field refuses
 * the whole line.
 */
#include "reader/protocol/MovieReader.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

namespace verandel {

namespace {

// Indexed by the value of TReadFailure, so both must keep the same order. The empty first name
// stands for None and is not written.
constexpr const char* FailureNames[] = {"", "memory", "time", "changed", "unopened", "unread"};
// Indexed by the value of TTrackKind, in its order.
constexpr const char* KindNames[] = {"General", "Video", "Audio"};

// "General.Format": the name of a word's field in an answer.
std::string WordName(const TReaderField& Field)
{
    return std::string(KindNames[int(Field.Kind)]) + '.' + Field.Name;
}

// Only the value is escaped, so a name must hold no tab, line break or "=". With these escapes a
// tab in the line can only part two fields, and an LF can only end it.
void Append(std::string& Line, std::string_view Name, std::string_view Value)
{
    if (!Line.empty())
        Line += '\t';
    Line += Name;
    Line += '=';
    for (const char c : Value) {
        switch (c) {
        case '\\':
            Line += "\\\\";
            break;
        case '\t':
            Line += "\\t";
            break;
        case '\n':
            Line += "\\n";
            break;
        case '\r':
            Line += "\\r";
            break;
        default:
            Line += c;
        }
    }
}

std::optional<std::string> Unescaped(std::string_view Value)
{
    std::string text;
    text.reserve(Value.size());
    for (std::size_t i = 0; i < Value.size(); ++i) {
        const char c = Value[i];
        // Append escapes line breaks, so a bare one here means that the line was not made by it.
        if (c == '\n' || c == '\r')
            return std::nullopt;
        if (c != '\\') {
            text += c;
            continue;
        }
        // Steps on to the letter after the backslash; a backslash at the very end has none and is
        // refused.
        if (++i == Value.size())
            return std::nullopt;
        switch (Value[i]) {
        case '\\':
            text += '\\';
            break;
        case 't':
            text += '\t';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return text;
}

using TFields = std::vector<std::pair<std::string_view, std::string>>;

// The line's fields, each name once; nullopt where one is malformed.
std::optional<TFields> FieldsOf(std::string_view Line)
{
    // Only the LF goes. A CR before it would stay in the last field and have the line refused.
    if (!Line.empty() && Line.back() == '\n')
        Line.remove_suffix(1);
    if (Line.empty())
        return std::nullopt;
    TFields fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = Line.find('\t', start);
        const std::string_view part = Line.substr(start, end == std::string_view::npos ? end : end - start);
        // The first "=" ends the name, so a value may hold more of them: "path=a=b" gives the
        // value "a=b". A part without a name or without "=" is refused, and so is the empty part
        // that a doubled or final tab leaves.
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return std::nullopt;
        const std::string_view name = part.substr(0, equals);
        if (std::any_of(fields.begin(), fields.end(), [name](const auto& Field) { return Field.first == name; }))
            return std::nullopt;
        auto value = Unescaped(part.substr(equals + 1));
        if (!value)
            return std::nullopt;
        // The name is a view into Line, so the fields must not outlive its text; the value is a
        // string of its own.
        fields.emplace_back(name, std::move(*value));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

// The pointer leads into Fields and holds only as long as they do.
const std::string* Find(const TFields& Fields, std::string_view Name)
{
    for (const auto& [name, value] : Fields)
        if (name == Name)
            return &value;
    return nullptr;
}

// A decimal number, all of the text.
template <typename T>
std::optional<T> Number(const std::string* Text)
{
    // from_chars would take a minus sign for a signed type, so signs are refused first. Null is
    // allowed, so that the result of Find can be passed straight in.
    if (!Text || Text->empty() || Text->front() == '-' || Text->front() == '+')
        return std::nullopt;
    T value{};
    const char* end = Text->data() + Text->size();
    const auto [at, error] = std::from_chars(Text->data(), end, value);
    // Refuses a number too large for T, and one with anything after it, such as "12x".
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace

// The view points into Words, so it must not outlive this answer or a change to that word.
std::string_view TReadAnswer::Word(TTrackKind Kind, std::string_view Name) const
{
    for (std::size_t i = 0; i < ReaderFieldCount; ++i)
        if (ReaderFields[i].Kind == Kind && Name == ReaderFields[i].Name)
            return Words[i];
    return {};
}

std::string RequestLine(const TReadRequest& Request)
{
    std::string line;
    Append(line, "id", std::to_string(Request.Id));
    Append(line, "size", std::to_string(Request.Size));
    Append(line, "device", std::to_string(Request.Device));
    Append(line, "inode", std::to_string(Request.Inode));
    Append(line, "path", Request.Path);
    return line + '\n';
}

std::optional<TReadRequest> ParseRequest(std::string_view Line)
{
    const auto fields = FieldsOf(Line);
    // FieldsOf lets no name come twice, so five fields among which all five names are found leave
    // no room for an unknown one.
    if (!fields || fields->size() != 5)
        return std::nullopt;
    const auto id = Number<std::uint64_t>(Find(*fields, "id"));
    const auto size = Number<std::int64_t>(Find(*fields, "size"));
    const auto device = Number<std::uint64_t>(Find(*fields, "device"));
    const auto inode = Number<std::uint64_t>(Find(*fields, "inode"));
    const std::string* path = Find(*fields, "path");
    // A name with a NUL in it would open another file, named by its first part.
    if (!id || !size || !device || !inode || !path || path->empty() || path->find('\0') != std::string::npos)
        return std::nullopt;
    return TReadRequest{*id, *path, *size, *device, *inode};
}

std::string AnswerLine(const TReadAnswer& Answer)
{
    std::string line;
    Append(line, "id", std::to_string(Answer.Id));
    // A failure is sent with the id alone; any words already read are dropped.
    if (Answer.Failure != TReadFailure::None) {
        Append(line, "failure", FailureNames[int(Answer.Failure)]);
        return line + '\n';
    }
    // Empty words are left out and come back empty from ParseAnswer, so a line with nothing but an
    // id is a valid answer.
    for (std::size_t i = 0; i < ReaderFieldCount; ++i)
        if (!Answer.Words[i].empty())
            Append(line, WordName(ReaderFields[i]), Answer.Words[i]);
    return line + '\n';
}

std::optional<TReadAnswer> ParseAnswer(std::string_view Line)
{
    const auto fields = FieldsOf(Line);
    if (!fields)
        return std::nullopt;
    const auto id = Number<std::uint64_t>(Find(*fields, "id"));
    if (!id)
        return std::nullopt;
    TReadAnswer answer;
    answer.Id = *id;
    if (const std::string* failure = Find(*fields, "failure")) {
        // A failure stands beside the id and nothing else.
        if (fields->size() != 2)
            return std::nullopt;
        // Starts past the empty name of None, so that "failure=" matches nothing and is refused
        // below, like an unknown name.
        for (int i = 1; i < int(std::size(FailureNames)); ++i)
            if (*failure == FailureNames[i])
                answer.Failure = TReadFailure(i);
        if (answer.Failure == TReadFailure::None)
            return std::nullopt;
        return answer;
    }
    // Counts the fields recognised, beginning with the id. Names are unique, so a count short of
    // the total shows an unknown field: an id, two known words and a stranger give 3 against 4.
    std::size_t known = 1;
    for (std::size_t i = 0; i < ReaderFieldCount; ++i)
        if (const std::string* word = Find(*fields, WordName(ReaderFields[i]))) {
            answer.Words[i] = *word;
            ++known;
        }
    if (known != fields->size())
        return std::nullopt;
    return answer;
}

} // namespace verandel
