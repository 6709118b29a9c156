#include "site/runner/JobFile.h"

#include "site/runner/Files.h"

#include <algorithm>

#define TOML_ENABLE_FORMATTERS 0
// The parser asserts on some bad input, such as "[!]", just before it would report it.
#define TOML_ASSERT(condition) static_assert(true)
#include <toml++/toml.h>

namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace site {
namespace {

template <typename T>
using Names = std::vector<std::pair<std::string_view, T>>;

const Names<Operation> OPERATION_NAMES = {
    {"idcheck", Operation::IdCheck},       {"erase", Operation::Erase},
    {"blankcheck", Operation::BlankCheck}, {"program", Operation::Program},
    {"verify", Operation::Verify},         {"read", Operation::Read},
};
const Names<Engine> ENGINE_NAMES = {
    {"cpu", Engine::Cpu}, {"sequencer", Engine::Sequencer}, {"stream", Engine::Stream}};
const Names<uint32_t> SOCKET_NAMES = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}};

// What a number stands for, and how large it may be.
struct Quantity {
    std::string_view name;
    uint32_t highest;
};

constexpr Quantity BLOCK = {"block", PART.blocks - 1};
constexpr Quantity PAGE = {"page", PART.pages_per_block - 1};
constexpr Quantity BYTE = {"byte", PART.PageBytes() - 1};
constexpr Quantity BIT = {"bit", 7};
constexpr Quantity ID_BYTE = {"ID byte", UINT8_MAX};
constexpr Quantity SETTING = {"value", UINT32_MAX};

constexpr uint64_t MAX_JOB_FILE_BYTES = 16 << 20;
// Each dot of a key nests a table, and the parser recurses through them without a limit.
constexpr int MAX_JOB_FILE_DOTS = 5000;

// A value of the job file that knows where it stands, so that it can say what is wrong with it.
class Value {
public:
    Value(const fs::path& file, const toml::node& node, std::string key)
        : m_file(file), m_node(node), m_key(std::move(key))
    {}

    // "job.toml:5: socket.1.file"
    std::string Where() const
    {
        return m_file.string() + ':' + std::to_string(m_node.source().begin.line) + ": " + m_key;
    }

    [[noreturn]] void Reject(const std::string& reason) const
    {
        throw JobError(Where() + ": " + reason);
    }

    const std::string& Key() const { return m_key; }
    bool IsText() const { return m_node.is_string(); }
    bool IsNumber() const { return m_node.is_integer(); }

    std::string Text() const
    {
        if (!IsText())
            Reject("expected a text in quotes");
        const std::string& text = m_node.as_string()->get();
        if (text.find('\0') != text.npos)
            Reject("a text cannot hold a zero character");
        return text;
    }

    fs::path Path() const
    {
        if (Text().empty())
            Reject("expected a file name");
        return m_file.parent_path() / Text();
    }

    uint32_t Number(const Quantity& quantity) const
    {
        if (!IsNumber())
            Reject("expected a whole number");
        const int64_t number = m_node.as_integer()->get();
        if (number < 0 || number > quantity.highest) {
            Reject(std::string(quantity.name) + ' ' + std::to_string(number) +
                   " is out of range (0 to " + std::to_string(quantity.highest) + ')');
        }
        return static_cast<uint32_t>(number);
    }

    std::vector<Value> List() const
    {
        if (!m_node.is_array())
            Reject("expected a list in square brackets");
        std::vector<Value> items;
        for (const toml::node& item : *m_node.as_array())
            items.emplace_back(m_file, item, m_key);
        return items;
    }

    std::vector<uint32_t> Numbers(const Quantity& quantity) const
    {
        std::vector<uint32_t> numbers;
        for (const Value& item : List())
            numbers.push_back(item.Number(quantity));
        return numbers;
    }

    // A list of lists, each of one number for every column.
    std::vector<std::vector<uint32_t>> Rows(const std::vector<Quantity>& columns) const
    {
        std::string form;
        for (const Quantity& column : columns)
            form += (form.empty() ? "" : ", ") + std::string(column.name);

        std::vector<std::vector<uint32_t>> rows;
        for (const Value& item : List()) {
            if (!item.m_node.is_array() || item.List().size() != columns.size())
                item.Reject("expected a list like [[" + form + "], ...]");
            std::vector<uint32_t>& row = rows.emplace_back();
            for (const Value& number : item.List())
                row.push_back(number.Number(columns[row.size()]));
        }
        return rows;
    }

    std::vector<std::pair<std::string, Value>> Entries() const
    {
        if (!m_node.is_table())
            Reject("expected a table");
        const std::string prefix = m_key.empty() ? "" : m_key + '.';
        std::vector<std::pair<std::string, Value>> entries;
        for (const auto& [key, node] : *m_node.as_table()) {
            if (key.str().find('\0') != std::string_view::npos)
                Value(m_file, node, prefix + key.data())
                    .Reject("a key cannot hold a zero character");
            entries.emplace_back(key, Value(m_file, node, prefix + std::string(key)));
        }
        return entries;
    }

    template <typename T>
    T Choose(const Names<T>& names, const std::string& wanted) const
    {
        std::string known;
        for (const auto& [name, meaning] : names) {
            if (name == wanted)
                return meaning;
            known += (known.empty() ? "" : ", ") + std::string(name);
        }
        Reject('"' + wanted + "\" is not one of " + known);
    }

private:
    const fs::path& m_file;
    const toml::node& m_node;
    std::string m_key;
};

// Hands out the job's paths: the image once it has made sure that it can serve, and each file that
// the job writes with where it is named.
class FileChecker {
public:
    explicit FileChecker(const fs::path& job_file)
        : m_users{{job_file, IdentifyPlace(job_file), "the job file"}}
    {}

    fs::path Input(const Value& value)
    {
        const fs::path path = Named(value);
        try {
            if (FileImage(path).Size() > PART_BYTES) {
                throw JobError(path.string() + " is larger than the part (" +
                               std::to_string(PART_BYTES) + " bytes)");
            }
        } catch (const JobError& error) {
            value.Reject(error.what());
        }
        return path;
    }

    fs::path Output(const Value& value)
    {
        const fs::path path = Named(value);
        m_written[path] = value.Where();
        return path;
    }

    std::map<fs::path, std::string> Written() const { return m_written; }

private:
    // One use would overwrite the other. A path spelt alike is one use even where it leads
    // nowhere, as in a folder that does not exist: such a path is refused where it is opened, with
    // the reason, unless the job has no use for it.
    fs::path Named(const Value& value)
    {
        const fs::path path = value.Path();
        std::optional<PlaceId> place;
        try {
            place = IdentifyPlace(path);
        } catch (const JobError& error) {
            value.Reject(error.what());
        }
        for (const Use& other : m_users) {
            if (other.path == path || (place && other.place == place))
                value.Reject(path.string() + " is already in use as " + other.user);
        }
        m_users.push_back({path, place, value.Key()});
        return path;
    }

    struct Use {
        fs::path path;
        std::optional<PlaceId> place;
        std::string user;
    };
    std::vector<Use> m_users;
    std::map<fs::path, std::string> m_written;
};

// The parser of Debian 12 names a key that is given twice by a garbled copy of its text, as
// '"BaBad block handling type" ' for "Bad block handling type". So the key is read again from the
// job file, and each of its parts is had from the parser alone.

// Where a string that starts at `quote` in `text` ends, past its closing quotes. A multi-line
// string may end in up to two quotes of its own before its closing three.
size_t PastString(std::string_view text, size_t quote)
{
    const char mark = text[quote];
    const bool multi_line = text.substr(quote, 3) == std::string(3, mark);
    for (size_t at = quote + (multi_line ? 3 : 1); at < text.size(); ++at) {
        if (text[at] == '\\' && mark == '"') {
            ++at;
        } else if (text[at] == '\n' && !multi_line) {
            return at;
        } else if (!multi_line && text[at] == mark) {
            return at + 1;
        } else if (multi_line && text.substr(at, 3) == std::string(3, mark)) {
            const size_t run = std::min(text.find_first_not_of(mark, at), text.size()) - at;
            return at + std::min<size_t>(run, 5);
        }
    }
    return text.size();
}

// A key as the job file writes it: a pair's, one in an inline table, or a table's header.
struct KeyText {
    size_t from = 0;      // the header's '[', or the key's first byte
    std::string_view key; // quotes, escapes, dots and all
    size_t past = 0;      // the first byte past the pair's '=', or past the header's line
    std::string open;     // the brackets of values open around the key, outermost first
    size_t header = 0;    // the brackets of a header: 1, or 2 for an array of tables
};

// Reads the key that starts at `from`, after any '[' of a header, up to its '=' or ']'.
KeyText ReadKey(std::string_view text, size_t from, std::string open)
{
    KeyText key{.from = from, .open = std::move(open)};
    size_t start = from;
    if (key.open.empty() && text[from] == '[') {
        key.header = text.substr(from, 2) == "[[" ? 2 : 1;
        start = std::min(text.find_first_not_of(" \t", from + key.header), text.size());
    }
    size_t end = start;
    while (end < text.size() && text[end] != '=' && text[end] != ']' && text[end] != '\n') {
        const bool quoted = text[end] == '"' || text[end] == '\'';
        end = quoted ? PastString(text, end) : end + 1;
    }
    key.key = text.substr(start, end - start);
    key.key.remove_suffix(key.key.size() - (key.key.find_last_not_of(" \t") + 1));
    key.past = key.header ? std::min(text.find('\n', end), text.size() - 1) + 1
                          : std::min(end + 1, text.size());
    return key;
}

// The last key of `text` that starts at or before byte `last`. A key starts a line outside any
// value, or follows an inline table's '{' or ','.
std::optional<KeyText> LastKeyFrom(std::string_view text, size_t last)
{
    std::optional<KeyText> found;
    std::string open;
    bool key_next = true;
    for (size_t next = 0; next < text.size() && next <= last;) {
        const char c = text[next];
        if (c == ' ' || c == '\t' || c == '\r' || (c == '\n' && !open.empty())) {
            ++next;
        } else if (c == '\n') {
            key_next = true;
            ++next;
        } else if (key_next && c != '#' && c != '}') {
            found = ReadKey(text, next, open);
            next = found->past;
            key_next = found->header > 0;
        } else if (c == '"' || c == '\'') {
            next = PastString(text, next);
        } else if (c == '#') {
            next = std::min(text.find('\n', next), text.size());
        } else {
            if (c == '[' || c == '{')
                open += c;
            else if ((c == ']' || c == '}') && !open.empty())
                open.pop_back();
            key_next = (c == '{' || c == ',') && !open.empty() && open.back() == '{';
            ++next;
        }
    }
    return found;
}

// The parts of a dotted key, each as the parser reads it.
std::optional<std::vector<std::string>> PartsOf(std::string_view key)
{
    toml::table root;
    try {
        root = toml::parse(std::string(key) + " = 0");
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    for (const toml::table* table = &root; table && table->size() == 1;) {
        const auto [part, node] = *table->begin();
        parts.emplace_back(part.str());
        table = node.as_table();
    }
    return parts;
}

// A key that the job file cannot hold, so that it stands for the refused one.
constexpr std::string_view STAND_IN = R"("\u0000 stands in")";
constexpr std::string_view STAND_IN_READ = "\0 stands in"sv;

// The path of the table, under `table`, that holds the stand-in.
std::optional<std::vector<std::string>> StandInsTable(const toml::node& node)
{
    if (const toml::array* array = node.as_array()) {
        for (const toml::node& item : *array) {
            if (auto path = StandInsTable(item))
                return path;
        }
    }
    if (const toml::table* table = node.as_table()) {
        for (const auto& [key, value] : *table) {
            if (key.str() == STAND_IN_READ)
                return std::vector<std::string>{};
            if (auto path = StandInsTable(value)) {
                path->insert(path->begin(), std::string(key.str()));
                return path;
            }
        }
    }
    return std::nullopt;
}

// The node on `path`, in the last table of an array of tables, as the parser reads a header.
const toml::node* NodeOn(const toml::node& root, const std::vector<std::string>& path)
{
    const toml::node* node = &root;
    for (const std::string& part : path) {
        if (const toml::array* array = node->as_array(); array && !array->empty())
            node = &array->back();
        const toml::table* table = node->as_table();
        node = table ? table->get(part) : nullptr;
        if (!node)
            return nullptr;
    }
    return node;
}

std::string Joined(const std::vector<std::string>& parts, size_t count)
{
    std::string joined;
    for (size_t part = 0; part < count; ++part)
        joined += (part == 0 ? "" : ".") + parts[part];
    return joined;
}

// The byte of `text` that `where` names; its column counts code points, from 1.
size_t OffsetOf(std::string_view text, const toml::source_position& where)
{
    size_t at = 0;
    for (uint32_t line = 1; line < where.line && at < text.size(); ++line)
        at = std::min(text.find('\n', at), text.size()) + 1;
    for (uint32_t column = 1; column < where.column && at < text.size(); ++column) {
        do
            ++at;
        while (at < text.size() && (text[at] & 0xC0) == 0x80);
    }
    return std::min(at, text.size());
}

// The line of `text` that byte `at` is on, counted from 1.
uint32_t LineOf(std::string_view text, size_t at)
{
    return static_cast<uint32_t>(1 + std::count(text.begin(), text.begin() + at, '\n'));
}

// The key that the parser refused at `where`. It names a pair's fault in the key or at its value,
// and a header's at its '[' or, once it has read the whole header, at the line after it. So a key
// that starts a line at `where` is the one refused unless the text before it holds the fault.
std::optional<KeyText> KeyRefused(std::string_view text, const toml::source_position& where)
{
    const size_t at = OffsetOf(text, where);
    const std::optional<KeyText> key = LastKeyFrom(text, at);
    if (!key || key->from != at || !key->open.empty() || at == 0)
        return key;
    try {
        static_cast<void>(toml::parse(text.substr(0, at)));
        return key;
    } catch (const toml::parse_error&) {
        return LastKeyFrom(text, at - 1);
    }
}

// The job file up to `key`, with the stand-in in its place and the brackets around it closed, so
// that the parser tells which table the key is in, whatever follows it.
std::string WithStandIn(std::string_view text, const KeyText& key)
{
    std::string closing(key.open.rbegin(), key.open.rend());
    std::ranges::replace(closing, '[', ']');
    std::ranges::replace(closing, '{', '}');
    return std::string(text.substr(0, static_cast<size_t>(key.key.data() - text.data()))) +
           std::string(STAND_IN) + (key.header ? std::string(key.header, ']') : " = 0" + closing);
}

// What is wrong with the key that the parser refused at `where`, given again, named as other
// faults of the job file are, on the key's line and with where it was given first:
// "6: settings.x: already given on line 5".
std::string GivenTwice(std::string_view text, const toml::source_position& where)
{
    const std::optional<KeyText> key = KeyRefused(text, where);
    const std::optional<std::vector<std::string>> parts = key ? PartsOf(key->key) : std::nullopt;
    toml::table stand_in;
    std::optional<std::vector<std::string>> path;
    if (parts) {
        try {
            stand_in = toml::parse(WithStandIn(text, *key));
            path = StandInsTable(stand_in);
        } catch (const toml::parse_error&) {
            // Only a job file that gives the stand-in itself, in that table, comes here: its zero
            // character is refused once the key given twice is mended.
        }
    }
    if (!path)
        return std::to_string(where.line) + ": a key given twice";
    path->insert(path->end(), parts->begin(), parts->end());
    const std::string line = std::to_string(LineOf(text, key->from)) + ": ";

    const auto zero = std::ranges::find_if(
        *path, [](const std::string& part) { return part.find('\0') != std::string::npos; });
    if (zero != path->end()) {
        zero->resize(zero->find('\0'));
        return line + Joined(*path, zero - path->begin() + 1) +
               ": a key cannot hold a zero character";
    }
    for (size_t given = path->size(); given > 0; --given) {
        const std::vector<std::string> first(path->begin(), path->begin() + given);
        if (const toml::node* node = NodeOn(stand_in, first)) {
            return line + Joined(*path, path->size()) + ": " +
                   (given == path->size() ? "" : Joined(*path, given) + " is ") +
                   "already given on line " + std::to_string(node->source().begin.line);
        }
    }
    return line + Joined(*path, path->size()) + ": given twice";
}

// The parser of Debian 12 takes a character that is not ASCII, outside a string or a comment,
// down a branch that it holds unreachable when it asks whether that is whitespace. No such
// character is valid there, so the job file is refused at the first one before the parser reads
// it. Where it is, if anywhere, and its bytes.
std::optional<std::string_view> NotAsciiOutsideQuotes(std::string_view text)
{
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    for (size_t at = text.starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK.size() : 0;
         at < text.size();) {
        const char c = text[at];
        if (c == '"' || c == '\'') {
            at = PastString(text, at);
        } else if (c == '#') {
            at = std::min(text.find('\n', at), text.size());
        } else if ((c & 0x80) != 0) {
            size_t end = at + 1;
            while (end < text.size() && end < at + 4 && (text[end] & 0xC0) == 0x80)
                ++end;
            return text.substr(at, end - at);
        } else {
            ++at;
        }
    }
    return std::nullopt;
}

toml::table Parse(const fs::path& path)
{
    const FileImage file(path, FileImage::Writers::UNASKED);
    if (file.Size() > MAX_JOB_FILE_BYTES)
        throw JobError(path.string() + ": too large for a job file");
    std::string text(file.Size(), '\0');
    file.Read(0, {reinterpret_cast<uint8_t*>(text.data()), text.size()});
    if (std::ranges::count(text, '.') > MAX_JOB_FILE_DOTS)
        throw JobError(path.string() + ": too many dots for a job file");
    if (const auto character = NotAsciiOutsideQuotes(text)) {
        const size_t at = static_cast<size_t>(character->data() - text.data());
        throw JobError(path.string() + ':' + std::to_string(LineOf(text, at)) + ": \"" +
                       std::string(*character) + "\" outside quotes: a job file holds ASCII only");
    }
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        const bool given_twice = error.description().find("cannot redefine") != std::string::npos;
        throw JobError(path.string() + ':' +
                       (given_twice ? GivenTwice(text, error.source().begin)
                                    : std::to_string(error.source().begin.line) + ": " +
                                          std::string(error.description())));
    }
}

Operations ReadOperations(const Value& list)
{
    Operations operations;
    for (const Value& item : list.List())
        operations.push_back(item.Choose(OPERATION_NAMES, item.Text()));
    return operations;
}

Selection ReadBlocks(const Value& list)
{
    std::vector<BlockRange> ranges;
    for (const auto& row :
         list.Rows({{"first block", BLOCK.highest}, {"last block", BLOCK.highest}})) {
        if (row[0] > row[1])
            list.Reject("the range from block " + std::to_string(row[0]) +
                        " ends before it starts");
        ranges.push_back({row[0], row[1]});
    }
    // Erasing and programming nothing, the job would pass.
    if (ranges.empty())
        throw JobError(list.Where() + " selects no block");
    return Selection(ranges);
}

Settings ReadSettings(const Value& table)
{
    Settings settings;
    for (const auto& [name, value] : table.Entries()) {
        if (!value.IsText() && !value.IsNumber())
            value.Reject("expected a whole number (1 for on, 0 for off) or a text in quotes");
        settings[name] = value.IsText() ? Setting(value.Text()) : Setting(value.Number(SETTING));
    }
    return settings;
}

std::vector<uint8_t> ReadId(const Value& list)
{
    const std::vector<uint32_t> bytes = list.Numbers(ID_BYTE);
    if (bytes.size() < 2)
        list.Reject("expected at least the maker's and the device's byte");
    return {bytes.begin(), bytes.end()};
}

std::vector<PageAddress> ReadPages(const Value& list)
{
    std::vector<PageAddress> pages;
    for (const auto& row : list.Rows({BLOCK, PAGE}))
        pages.push_back({row[0], row[1]});
    return pages;
}

std::vector<BitAddress> ReadBits(const Value& list)
{
    std::vector<BitAddress> bits;
    for (const auto& row : list.Rows({BLOCK, PAGE, BYTE, BIT}))
        bits.push_back({row[0], row[1], row[2], row[3]});
    return bits;
}

SocketPlan ReadSocket(const Value& table, FileChecker& files)
{
    SocketPlan socket;
    for (const auto& [key, value] : table.Entries()) {
        if (key == "file")
            socket.file = files.Output(value);
        else if (key == "bad_blocks")
            socket.bad_blocks = value.Numbers(BLOCK);
        else if (key == "id")
            socket.part.id = ReadId(value);
        else if (key == "failing_erase")
            socket.part.faults.failing_erase = value.Numbers(BLOCK);
        else if (key == "failing_program")
            socket.part.faults.failing_program = ReadPages(value);
        else if (key == "flipped_bits")
            socket.part.faults.flipped_bits = ReadBits(value);
        else
            value.Reject("unknown key");
    }
    return socket;
}

std::map<uint32_t, SocketPlan> ReadSockets(const Value& table, FileChecker& files)
{
    std::map<uint32_t, SocketPlan> sockets;
    for (const auto& [number, socket] : table.Entries())
        sockets[socket.Choose(SOCKET_NAMES, number)] = ReadSocket(socket, files);
    return sockets;
}

JobFile ReadJob(const Value& root, FileChecker& files)
{
    JobFile job;
    for (const auto& [key, value] : root.Entries()) {
        if (key == "image")
            job.image = files.Input(value);
        else if (key == "operations")
            job.operations = ReadOperations(value);
        else if (key == "engine")
            job.engine = value.Choose(ENGINE_NAMES, value.Text());
        else if (key == "blocks")
            job.blocks = ReadBlocks(value);
        else if (key == "read_to")
            job.read_to = files.Output(value);
        else if (key == "settings")
            job.settings = ReadSettings(value);
        else if (key == "socket")
            job.sockets = ReadSockets(value, files);
        else
            value.Reject("unknown key");
    }
    return job;
}

bool Does(const JobFile& job, Operation operation)
{
    return std::ranges::count(job.operations, operation) != 0;
}

} // namespace

JobFile ReadJobFile(const fs::path& path)
{
    const toml::table root = Parse(path);
    FileChecker files(path);
    JobFile job = ReadJob(Value(path, root, ""), files);

    const auto missing = [&](const char* text) { return JobError(path.string() + ": " + text); };
    if (job.image.empty() && (Does(job, Operation::Program) || Does(job, Operation::Verify)))
        throw missing("image: missing, and needed to program or verify");
    if (job.read_to.empty() && Does(job, Operation::Read))
        throw missing("read_to: missing, and needed to read");
    if (job.sockets.empty())
        throw missing("socket: missing; a table such as [socket.1] puts a part in");

    job.written = files.Written();
    if (!Does(job, Operation::Read)) {
        job.written.erase(job.read_to);
        job.read_to.clear();
    }
    return job;
}

std::string_view NameOf(Operation operation)
{
    return std::ranges::find(OPERATION_NAMES, operation, &Names<Operation>::value_type::second)
        ->first;
}

} // namespace site
