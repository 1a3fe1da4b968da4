// INI store: tokenizer and parser, the case-insensitive trees, lookup and
// update, and the writer that turns an object back into text.
#include "support/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "support/text.h"

namespace pax {

// ---------------------------------------------------------------- arena

namespace {
constexpr std::size_t kMaxChunk = std::size_t{1} << 20;
constexpr std::size_t round_up(std::size_t n) { return (n + 7) & ~std::size_t{7}; }
}  // namespace

IniArena::~IniArena() {
    while (chunks_) {
        Chunk *next = chunks_->next;
        std::free(chunks_);
        chunks_ = next;
    }
}

void IniArena::expect(std::size_t bytes) noexcept {
    chunk_size_ = std::clamp(round_up(bytes), std::size_t{4096}, kMaxChunk);
}

bool IniArena::add_chunk(std::size_t size) noexcept {
    auto *chunk = static_cast<Chunk *>(std::malloc(sizeof(Chunk) + size));
    if (!chunk) return false;
    chunk->next = chunks_;
    chunks_ = chunk;
    next_ = reinterpret_cast<char *>(chunk + 1);
    end_ = next_ + size;
    return true;
}

// A block larger than half a chunk gets a chunk of its own, so the space left
// in the current chunk is not thrown away.
void *IniArena::dedicated(std::size_t size) noexcept {
    auto *chunk = static_cast<Chunk *>(std::malloc(sizeof(Chunk) + size));
    if (!chunk) return nullptr;
    if (chunks_) {
        chunk->next = chunks_->next;
        chunks_->next = chunk;
    } else {
        chunk->next = nullptr;
        chunks_ = chunk;
    }
    return chunk + 1;
}

void *IniArena::allocate(std::size_t size) noexcept {
    if (size > SIZE_MAX / 2) return nullptr;
    size = round_up(size);
    if (static_cast<std::size_t>(end_ - next_) < size) {
        if (size > chunk_size_ / 2) return dedicated(size);
        if (!add_chunk(chunk_size_)) return nullptr;
        chunk_size_ = std::min(chunk_size_ * 2, kMaxChunk);
    }
    void *block = next_;
    next_ += size;
    return block;
}

void IniArena::release_last(void *block, std::size_t size) noexcept {
    if (static_cast<char *>(block) + round_up(size) == next_) next_ = static_cast<char *>(block);
}

// ---------------------------------------------------------------- trees

namespace {

const char *text_of(const INI_PAIR *n) { return n->key; }
const char *text_of(const INI_SECTION *n) { return n->name; }

template <class Node>
struct NodeLess {
    using is_transparent = void;
    bool operator()(const Node *a, const Node *b) const { return text_compare(text_of(a), text_of(b)) < 0; }
    bool operator()(const Node *a, const char *b) const { return text_compare(text_of(a), b) < 0; }
    bool operator()(const char *a, const Node *b) const { return text_compare(a, text_of(b)) < 0; }
};

// Walks longer than this count towards building the tree's index; random keys
// stay well below it.
constexpr std::size_t kDeepWalk = 48;

}  // namespace

// The nodes in the tree's in-order (other subtree, node, greater subtree).
// Equal texts keep that order too: the newest of them first.
// The index's own nodes come from the object's arena too: allocation is a
// bump, consecutive entries sit together, and they all go with the object.
template <class T>
struct ArenaAllocator {
    using value_type = T;
    IniArena *arena;

    explicit ArenaAllocator(IniArena &a) noexcept : arena(&a) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U> &other) noexcept : arena(other.arena) {}
    T *allocate(std::size_t n) {
        static_assert(alignof(T) <= 8);
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        if (void *block = arena->allocate(n * sizeof(T))) return static_cast<T *>(block);
        throw std::bad_alloc();
    }
    void deallocate(T *, std::size_t) noexcept {}
    template <class U>
    bool operator==(const ArenaAllocator<U> &other) const noexcept {
        return arena == other.arena;
    }
};

template <class Node>
struct IniIndex {
    using Nodes = std::multiset<Node *, NodeLess<Node>, ArenaAllocator<Node *>>;
    explicit IniIndex(IniArena &arena) : nodes(NodeLess<Node>(), ArenaAllocator<Node *>(arena)) {}
    Nodes nodes;
    // The node attached last through the index: keys that keep arriving just
    // after it (an ascending run inside the tree) need no search.
    typename Nodes::iterator last = nodes.end();
};

namespace {

template <class Node>
void build_index(INI &ini, IniTree<Node> &tree) noexcept {
    if (tree.index || tree.index_refused) return;
    // The index lives in the arena and is never destroyed: its entries are
    // arena memory as well, so there is nothing for a destructor to release.
    void *block = ini.arena.allocate(sizeof(IniIndex<Node>));
    if (!block) {
        tree.index_refused = true;
        return;
    }
    auto *index = new (block) IniIndex<Node>(ini.arena);
    try {
        std::vector<Node *> stack;
        for (Node *n = tree.root; n || !stack.empty();) {
            for (; n; n = n->other) stack.push_back(n);
            n = stack.back();
            stack.pop_back();
            index->nodes.emplace_hint(index->nodes.end(), n);
            n = n->greater;
        }
        tree.index = index;
    } catch (...) {
        tree.index_refused = true;
    }
}

// Once long walks have cost as much as the tree has nodes, the index pays for
// itself; a single long lookup after a parse does not build it.
template <class Node>
void count_walk(INI &ini, IniTree<Node> &tree, std::size_t depth) noexcept {
    if (depth <= kDeepWalk) return;
    tree.deep_steps += depth;
    if (tree.deep_steps > tree.size) build_index(ini, tree);
}

template <class Node>
void drop_index(IniTree<Node> &tree) noexcept {
    tree.index->nodes.clear();
    tree.index->last = tree.index->nodes.end();
    tree.index = nullptr;
    tree.index_refused = true;
}

// The first node added under this text: equal texts added later sit below it
// and before it in order, so it is the last of its equals in the index.
template <class Node>
Node *tree_find(INI &ini, IniTree<Node> &tree, const char *text) noexcept {
    if (tree.index) {
        auto &nodes = tree.index->nodes;
        auto it = nodes.upper_bound(text);
        if (it == nodes.begin()) return nullptr;
        --it;
        return text_compare(text_of(*it), text) == 0 ? *it : nullptr;
    }
    std::size_t depth = 0;
    Node *n = tree.root;
    while (n) {
        int c = text_compare(text_of(n), text);
        if (c == 0) break;
        n = c < 0 ? n->greater : n->other;
        ++depth;
    }
    count_walk(ini, tree, depth);
    return n;
}

// The walk from the root ends at the one empty link between the node's
// in-order neighbours: the greater link of the last text below it, or the
// other link of the first text at or above it.
template <class Node>
auto first_not_below(IniIndex<Node> &index, const char *text) {
    auto &nodes = index.nodes;
    if (index.last != nodes.end() && text_compare(text_of(*index.last), text) < 0) {
        auto next = std::next(index.last);
        if (next == nodes.end() || text_compare(text_of(*next), text) >= 0) return next;
    }
    return nodes.lower_bound(text);
}

template <class Node>
bool attach_by_index(IniTree<Node> &tree, Node *node) noexcept {
    auto &nodes = tree.index->nodes;
    auto it = first_not_below(*tree.index, text_of(node));
    Node *succ = it != nodes.end() ? *it : nullptr;
    Node *pred = it != nodes.begin() ? *std::prev(it) : nullptr;
    Node **link = nullptr;
    if (pred && !pred->greater) link = &pred->greater;
    else if (succ && !succ->other) link = &succ->other;
    if (!link) return false;
    try {
        tree.index->last = nodes.emplace_hint(it, node);
    } catch (...) {
        return false;
    }
    *link = node;
    return true;
}

template <class Node, class Hint>
void index_add(IniTree<Node> &tree, Node *node, Hint hint) noexcept {
    if (!tree.index) return;
    try {
        auto &nodes = tree.index->nodes;
        nodes.emplace_hint(hint(nodes), node);
    } catch (...) {
        drop_index(tree);
    }
}

template <class Node>
void tree_attach(INI &ini, IniTree<Node> &tree, Node *node) noexcept {
    node->greater = nullptr;
    node->other = nullptr;
    ++tree.size;
    if (!tree.root) {
        tree.root = tree.leftmost = tree.rightmost = node;
        return;
    }
    const char *text = text_of(node);
    // Greater than every key: the walk would turn to the greater side all the
    // way down. Less than or equal to every key: to the other side.
    if (text_compare(text_of(tree.rightmost), text) < 0) {
        index_add(tree, node, [](auto &nodes) { return nodes.end(); });
        tree.rightmost->greater = node;
        tree.rightmost = node;
        return;
    }
    if (text_compare(text_of(tree.leftmost), text) >= 0) {
        index_add(tree, node, [](auto &nodes) { return nodes.begin(); });
        tree.leftmost->other = node;
        tree.leftmost = node;
        return;
    }
    if (tree.index) {
        if (attach_by_index(tree, node)) return;
        drop_index(tree);
    }
    std::size_t depth = 0;
    Node **link = &tree.root;
    while (*link) {
        link = text_compare(text_of(*link), text) < 0 ? &(*link)->greater : &(*link)->other;
        ++depth;
    }
    *link = node;
    count_walk(ini, tree, depth);
}

// Pre-order (node, greater subtree, other subtree) without recursion, so a
// chain of sorted keys cannot exhaust the stack.
template <class Node, class Visit>
void for_each_preorder(Node *root, std::vector<Node *> &stack, Visit visit) {
    stack.clear();
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        visit(*n);
        if (n->other) stack.push_back(n->other);
        if (n->greater) stack.push_back(n->greater);
    }
}

// ---------------------------------------------------------------- nodes

INI_PAIR *allocate_pair(IniArena &arena, std::size_t key_room, std::size_t value_room) noexcept {
    auto *block = static_cast<char *>(arena.allocate(sizeof(INI_PAIR) + key_room + value_room));
    if (!block) return nullptr;
    auto *pair = new (block) INI_PAIR{};
    pair->key = block + sizeof(INI_PAIR);
    pair->value = pair->key + key_room;
    pair->value_room = value_room;
    return pair;
}

std::size_t section_size(std::size_t name_room) { return sizeof(INI_SECTION) + name_room; }

INI_SECTION *allocate_section(IniArena &arena, std::size_t name_room) noexcept {
    auto *block = static_cast<char *>(arena.allocate(section_size(name_room)));
    if (!block) return nullptr;
    auto *section = new (block) INI_SECTION{};
    section->name = block + sizeof(INI_SECTION);
    return section;
}

// Finds the section or, with a fresh node whose name is already filled in,
// adds it; a fresh node not needed is given back.
INI_SECTION *find_or_add(INI &ini, INI_SECTION *fresh, std::size_t name_room) noexcept {
    if (INI_SECTION *found = tree_find(ini, ini.sections, fresh->name)) {
        ini.arena.release_last(fresh, section_size(name_room));
        return found;
    }
    tree_attach(ini, ini.sections, fresh);
    return fresh;
}

INI_SECTION *find_or_add_section(INI &ini, const char *name) noexcept {
    if (ini.last_put && text_compare(ini.last_put->name, name) == 0) return ini.last_put;
    if (INI_SECTION *found = tree_find(ini, ini.sections, name)) return ini.last_put = found;
    std::size_t room = std::strlen(name) + 1;
    INI_SECTION *section = allocate_section(ini.arena, room);
    if (!section) return nullptr;
    std::memcpy(section->name, name, room);
    tree_attach(ini, ini.sections, section);
    return ini.last_put = section;
}

// The old text is overwritten only when the new one fits; otherwise the new
// one gets room of its own (at least twice the old, so repeated updates of one
// key cost amortised constant space).
bool replace_value(IniArena &arena, INI_PAIR &pair, const char *value) noexcept {
    std::size_t room = std::strlen(value) + 1;
    if (room <= pair.value_room) {
        std::memmove(pair.value, value, room);
        return true;
    }
    std::size_t new_room = std::max(room, pair.value_room * 2);
    auto *copy = static_cast<char *>(arena.allocate(new_room));
    if (!copy) return false;
    std::memcpy(copy, value, room);
    pair.value = copy;
    pair.value_room = new_room;
    return true;
}

// ---------------------------------------------------------------- tokenizer

// kBare: may stand in a bare word; kPlain: the same without the backslash,
// the bytes a word is copied with as they are.
enum CharClass : std::uint8_t { kSpace = 1, kBare = 2, kPlain = 4 };

constexpr std::array<std::uint8_t, 256> make_classes() {
    std::array<std::uint8_t, 256> classes{};
    for (unsigned char c : {' ', '\t', '\r', '\n', '\v', '\f'}) classes[c] = kSpace;
    for (int c = 0x21; c <= 0x7E; ++c) classes[c] = kBare | kPlain;
    for (unsigned char c : {'"', '\'', '[', ']', ';', '#', '='}) classes[c] = 0;
    classes['\\'] = kBare;
    return classes;
}
constexpr std::array<std::uint8_t, 256> kClasses = make_classes();

bool is_class(char c, CharClass cls) { return kClasses[static_cast<unsigned char>(c)] & cls; }

enum class TokenKind { kEnd, kOpen, kClose, kColon, kEquals, kWord };

struct Token {
    TokenKind kind = TokenKind::kEnd;
    const char *begin = nullptr;  // raw content of a word
    const char *end = nullptr;
    bool escaped = false;  // the raw content holds a backslash

    std::size_t room() const { return static_cast<std::size_t>(end - begin) + 1; }
};

// Resolves the escapes of a word's raw content into out (room() bytes) and
// NUL-terminates it. Backslash-0 ends the text; a backslash before any other
// unknown character (or at the very end) is dropped with it.
void copy_content(const Token &t, char *out) {
    if (!t.escaped) {
        std::memcpy(out, t.begin, static_cast<std::size_t>(t.end - t.begin));
        out[t.end - t.begin] = '\0';
        return;
    }
    for (const char *p = t.begin; p < t.end; ++p) {
        if (*p != '\\') {
            *out++ = *p;
            continue;
        }
        if (++p == t.end) break;
        switch (*p) {
            case '"': case '\'': case '\\': *out++ = *p; break;
            case 'n': *out++ = '\n'; break;
            case 'r': *out++ = '\r'; break;
            case 't': *out++ = '\t'; break;
            case '0': *out = '\0'; return;
            default: break;
        }
    }
    *out = '\0';
}

class Parser {
public:
    Parser(const char *text, std::size_t size) : p_(text), end_(text + size) {}

    int run(INI &ini) noexcept;
    int line() const { return line_; }

private:
    int next(Token &t) noexcept;
    int quoted(Token &t) noexcept;
    int long_string(Token &t, char quote) noexcept;
    int short_string(Token &t, char quote) noexcept;
    int at_nul(int end_code) const noexcept { return p_ == end_ ? end_code : kIniBadSymbol; }
    int section(INI &ini, IniTree<INI_PAIR> *&current) noexcept;
    int pair(INI &ini, const Token &key, IniTree<INI_PAIR> &current) noexcept;

    const char *p_;
    const char *end_;
    int line_ = 1;
};

int Parser::next(Token &t) noexcept {
    for (;;) {
        while (is_class(*p_, kSpace)) {
            if (*p_ == '\n') ++line_;
            ++p_;
        }
        if (*p_ != ';' && *p_ != '#') break;
        while (*p_ && *p_ != '\n') ++p_;
    }
    const char c = *p_;
    switch (c) {
        case '\0': t.kind = TokenKind::kEnd; return at_nul(0);
        case '[': t.kind = TokenKind::kOpen; ++p_; return 0;
        case ']': t.kind = TokenKind::kClose; ++p_; return 0;
        case ':': t.kind = TokenKind::kColon; ++p_; return 0;
        case '=': t.kind = TokenKind::kEquals; ++p_; return 0;
        case '"': case '\'': return quoted(t);
        default: break;
    }
    if (!is_class(c, kBare)) return kIniBadSymbol;
    t.kind = TokenKind::kWord;
    t.begin = p_;
    t.escaped = false;
    for (;;) {
        while (is_class(*p_, kPlain)) ++p_;
        if (*p_ != '\\') break;
        t.escaped = true;
        ++p_;
    }
    t.end = p_;
    return 0;
}

int Parser::quoted(Token &t) noexcept {
    const char quote = *p_;
    t.kind = TokenKind::kWord;
    t.escaped = false;
    if (p_[1] == quote && p_[2] == quote) return long_string(t, quote);
    return short_string(t, quote);
}

// Line feeds inside a string count too, so later errors name the right line.
int Parser::long_string(Token &t, char quote) noexcept {
    p_ += 3;
    t.begin = p_;
    for (;;) {
        const char c = *p_;
        if (c == '\0') return at_nul(kIniExpectedEndOfString);
        if (c == quote && p_[1] == quote && p_[2] == quote) break;
        if (c == '\\') {
            t.escaped = true;
            if (*++p_ == '\0') return at_nul(kIniExpectedEndOfString);
        }
        if (*p_ == '\n') ++line_;
        ++p_;
    }
    t.end = p_;
    p_ += 3;
    return 0;
}

int Parser::short_string(Token &t, char quote) noexcept {
    t.begin = ++p_;
    for (;;) {
        const char c = *p_;
        if (c == quote) break;
        if (c == '\n') return kIniExpectedEndOfString;
        if (c == '\0') return at_nul(kIniExpectedEndOfString);
        if (c == '\\') {
            t.escaped = true;
            if (*++p_ == '\0') return at_nul(kIniExpectedEndOfString);
            if (*p_ == '\n') ++line_;
        }
        ++p_;
    }
    t.end = p_++;
    return 0;
}

int Parser::section(INI &ini, IniTree<INI_PAIR> *&current) noexcept {
    Token name;
    if (int e = next(name)) return e;
    if (name.kind != TokenKind::kWord) return kIniEmptySection;
    INI_SECTION *fresh = allocate_section(ini.arena, name.room());
    if (!fresh) return kIniNoMemory;
    copy_content(name, fresh->name);
    INI_SECTION *found = find_or_add(ini, fresh, name.room());
    Token close;
    if (int e = next(close)) return e;
    if (close.kind != TokenKind::kClose) return kIniMissingBracket;
    current = &found->pairs;
    return 0;
}

// Repeated keys are not merged: the second one hangs below the first, where
// lookups never reach it, and is written back out with the rest.
int Parser::pair(INI &ini, const Token &key, IniTree<INI_PAIR> &current) noexcept {
    Token t;
    if (int e = next(t)) return e;
    if (t.kind != TokenKind::kEquals && t.kind != TokenKind::kColon) return kIniExpectedSeparator;
    if (int e = next(t)) return e;
    if (t.kind != TokenKind::kWord) return kIniExpectedValue;
    INI_PAIR *node = allocate_pair(ini.arena, key.room(), t.room());
    if (!node) return kIniNoMemory;
    copy_content(key, node->key);
    copy_content(t, node->value);
    tree_attach(ini, current, node);
    return 0;
}

int Parser::run(INI &ini) noexcept {
    IniTree<INI_PAIR> *current = &ini.pairs;
    for (;;) {
        Token t;
        if (int e = next(t)) return e;
        switch (t.kind) {
            case TokenKind::kEnd: return kIniSuccess;
            case TokenKind::kOpen:
                if (int e = section(ini, current)) return e;
                break;
            case TokenKind::kWord:
                if (int e = pair(ini, t, *current)) return e;
                break;
            default: return kIniExpectedParameter;
        }
    }
}

// ---------------------------------------------------------------- writer

// A text goes out bare only when the tokenizer reads it back as the same
// single word; anything else is quoted with its special bytes escaped.
bool is_bare(const char *text, std::size_t &size) {
    const char *p = text;
    while (is_class(*p, kPlain)) ++p;
    size = static_cast<std::size_t>(p - text);
    return *p == '\0' && size > 0 && text[0] != ':';
}

void append_text(std::string &out, const char *text) {
    std::size_t size = 0;
    if (is_bare(text, size)) {
        out.append(text, size);
        return;
    }
    out += '"';
    for (const char *p = text; *p; ++p) {
        switch (*p) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += *p; break;
        }
    }
    out += '"';
}

void append_pairs(std::string &out, INI_PAIR *root, std::vector<INI_PAIR *> &stack) {
    for_each_preorder(root, stack, [&out](const INI_PAIR &pair) {
        append_text(out, pair.key);
        out += " = ";
        append_text(out, pair.value);
        out += '\n';
    });
}

INI *new_object(int *err) noexcept {
    INI *ini = new (std::nothrow) INI;
    if (err) *err = ini ? kIniNewObject : kIniNoMemory;
    return ini;
}

// ---------------------------------------------------------------- files

int open_code() { return errno == ENOENT ? kIniNewObject : kIniOpenFailed; }

bool grow_buffer(char *&buf, std::size_t &capacity) noexcept {
    if (capacity > SIZE_MAX / 2) return false;
    auto *grown = static_cast<char *>(std::realloc(buf, capacity * 2));
    if (!grown) return false;
    buf = grown;
    capacity *= 2;
    return true;
}

}  // namespace

INI *ini_parse_text(const char *text, std::size_t size, int *err, int *line) noexcept {
    INI *ini = new (std::nothrow) INI;
    if (!ini) {
        if (err) *err = kIniNoMemory;
        if (line) *line = 0;
        return nullptr;
    }
    ini->arena.expect(size * 3);
    Parser parser(text, size);
    int code = parser.run(*ini);
    if (line) *line = parser.line();
    if (err) *err = code;
    if (code == kIniSuccess) return ini;
    delete ini;
    return nullptr;
}

void ini_write_text(const INI &ini, std::string &out) {
    std::vector<INI_PAIR *> pair_stack;
    std::vector<INI_SECTION *> section_stack;
    append_pairs(out, ini.pairs.root, pair_stack);
    for_each_preorder(ini.sections.root, section_stack, [&](const INI_SECTION &section) {
        out += "\n[";
        append_text(out, section.name);
        out += "]\n";
        append_pairs(out, section.pairs.root, pair_stack);
    });
}

char *read_file(const char *path, std::size_t *size, int *code) noexcept {
    *size = 0;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *code = open_code();
        return nullptr;
    }
    // Room for the whole file, one byte more to see its end, and the NUL;
    // files that report no size (procfs) start from a page.
    struct stat st {};
    std::size_t capacity = 4096;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        capacity = std::max(capacity, static_cast<std::size_t>(st.st_size) + 2);
    char *buf = static_cast<char *>(std::malloc(capacity));
    *code = buf ? kIniSuccess : kIniNoMemory;
    for (std::size_t used = 0; buf;) {
        if (capacity - used < 2 && !grow_buffer(buf, capacity)) {
            *code = kIniNoMemory;
            break;
        }
        ssize_t n = ::read(fd, buf + used, capacity - used - 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *code = kIniOpenFailed;
            break;
        }
        if (n == 0) {
            buf[used] = '\0';
            *size = used;
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (*code == kIniSuccess) return buf;
    std::free(buf);
    return nullptr;
}

}  // namespace pax

using pax::kIniNoMemory;
using pax::kIniSuccess;
using pax::kIniWriteFailed;

extern "C" {

PAX_API INI *ini_parse(const char *text, int *err, int *line) {
    if (!text) {
        if (line) *line = 0;
        return pax::new_object(err);
    }
    return pax::ini_parse_text(text, std::strlen(text), err, line);
}

PAX_API char *my_readfile(const char *path, int *err) {
    int code = pax::kIniOpenFailed;
    std::size_t size = 0;
    char *buf = path ? pax::read_file(path, &size, &code) : nullptr;
    if (err) *err = code;
    return buf;
}

PAX_API INI *ini_read(const char *path, int *err, int *line) {
    if (line) *line = 0;
    if (!path) return pax::new_object(err);
    int code = 0;
    std::size_t size = 0;
    char *text = pax::read_file(path, &size, &code);
    if (code == pax::kIniNewObject) return pax::ini_parse_text("", 0, err, line);
    if (code != kIniSuccess) {
        if (err) *err = code;
        return nullptr;
    }
    INI *ini = pax::ini_parse_text(text, size, err, line);
    std::free(text);
    return ini;
}

PAX_API int ini_write(INI *ini, const char *path) {
    if (!ini) return kIniWriteFailed;
    std::string text;
    try {
        pax::ini_write_text(*ini, text);
    } catch (...) {
        return kIniWriteFailed;
    }
    if (path) return pax::replace_file(path, text) ? kIniSuccess : kIniWriteFailed;
    bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    ok = std::fflush(stdout) == 0 && ok;
    return ok ? kIniSuccess : kIniWriteFailed;
}

PAX_API void ini_free(INI *ini) { delete ini; }

PAX_API const char *ini_get(INI *ini, const char *section, const char *key, const char *def) {
    if (!ini || !key) return def;
    pax::IniTree<INI_PAIR> *tree = &ini->pairs;
    if (section) {
        INI_SECTION *found = pax::tree_find(*ini, ini->sections, section);
        tree = found ? &found->pairs : nullptr;
    }
    if (tree) {
        if (INI_PAIR *pair = pax::tree_find(*ini, *tree, key)) return pair->value;
    }
    if (def) ini_put(ini, section, key, def);
    return def;
}

PAX_API int ini_put(INI *ini, const char *section, const char *key, const char *value) {
    if (!ini || !key || !value) return 0;
    pax::IniTree<INI_PAIR> *tree = &ini->pairs;
    if (section) {
        INI_SECTION *found = pax::find_or_add_section(*ini, section);
        if (!found) return 0;
        tree = &found->pairs;
    }
    if (INI_PAIR *pair = pax::tree_find(*ini, *tree, key)) return pax::replace_value(ini->arena, *pair, value) ? 1 : 0;
    std::size_t key_room = std::strlen(key) + 1;
    std::size_t value_room = std::strlen(value) + 1;
    INI_PAIR *pair = pax::allocate_pair(ini->arena, key_room, value_room);
    if (!pair) return 0;
    std::memcpy(pair->key, key, key_room);
    std::memcpy(pair->value, value, value_room);
    pax::tree_attach(*ini, *tree, pair);
    return 1;
}

PAX_API int ini_putf(INI *ini, const char *section, const char *key, const char *fmt, ...) {
    if (!fmt) return 0;
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    if (n < 0) return 0;
    return ini_put(ini, section, key, buf);
}

PAX_API int ini_has_section(INI *ini, const char *name) {
    if (!ini || !name) return 0;
    return pax::tree_find(*ini, ini->sections, name) ? 1 : 0;
}

PAX_API const char *ini_errstr(int code) {
    switch (code) {
        case 1: return "Success";
        case 0: return "New INI object created";
        case -1: return "Unable to open file";
        case -2: return "Out of memory";
        case -3: return "Missing ']' at end of section";
        case -4: return "Empty [] for section";
        case -5: return "Expected an '='/':'";
        case -6: return "Expected an end of string";
        case -7: return "Unable to open file";
        case -8: return "Bad symbol";
        case -9: return "Expected a parameter (or section)";
        case -10: return "Expected a value";
        default: return "Unknown";
    }
}

}  // extern "C"
