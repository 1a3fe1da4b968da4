// INI store internals: the node layout, the unbalanced trees with their
// optional ordered index, the object's arena, and text-level entry points.
#pragma once

#include <cstddef>
#include <string>

#include "pax/pax_ini.h"

namespace pax {

// Result codes of the store, as the public header lists them.
enum IniCode : int {
    kIniSuccess = 1,
    kIniNewObject = 0,
    kIniOpenFailed = -1,
    kIniNoMemory = -2,
    kIniMissingBracket = -3,
    kIniEmptySection = -4,
    kIniExpectedSeparator = -5,
    kIniExpectedEndOfString = -6,
    kIniWriteFailed = -7,
    kIniBadSymbol = -8,
    kIniExpectedParameter = -9,
    kIniExpectedValue = -10,
};

template <class Node>
struct IniIndex;

// A plain binary search tree: a new node hangs below the first empty link on
// its search path and never moves. A tree whose walks grow long (runs of
// keys arriving inside it) additionally gets an ordered index of its nodes,
// which finds the same link without walking the chain; the tree's shape never
// depends on either shortcut.
template <class Node>
struct IniTree {
    Node *root = nullptr;
    // The ends of the in-order sequence: keys arriving in ascending or
    // descending order attach there without any walk.
    Node *leftmost = nullptr;
    Node *rightmost = nullptr;
    IniIndex<Node> *index = nullptr;
    std::size_t size = 0;
    std::size_t deep_steps = 0;  // steps of long walks so far, against size
    bool index_refused = false;  // building it ran out of memory: keep walking
};

// Bump allocator for the nodes and texts of one object; everything goes at
// once when the object is freed.
class IniArena {
public:
    IniArena() = default;
    IniArena(const IniArena &) = delete;
    IniArena &operator=(const IniArena &) = delete;
    ~IniArena();

    // 8-byte aligned storage, or nullptr when memory runs out.
    void *allocate(std::size_t size) noexcept;
    // Gives back the most recent allocation (a speculative node not needed).
    void release_last(void *block, std::size_t size) noexcept;
    // Sizes the next chunk for a text of about this many bytes.
    void expect(std::size_t bytes) noexcept;

private:
    struct Chunk {
        Chunk *next;
    };
    bool add_chunk(std::size_t size) noexcept;
    void *dedicated(std::size_t size) noexcept;

    Chunk *chunks_ = nullptr;
    char *next_ = nullptr;
    char *end_ = nullptr;
    std::size_t chunk_size_ = 4096;
};

}  // namespace pax

struct INI_PAIR {
    char *key;
    char *value;
    INI_PAIR *greater;  // keys comparing greater than this key
    INI_PAIR *other;    // keys comparing less than or equal to it
    std::size_t value_room;  // bytes available at value, NUL included
};

struct INI_SECTION {
    char *name;
    pax::IniTree<INI_PAIR> pairs;
    INI_SECTION *greater;
    INI_SECTION *other;
};

struct INI {
    pax::IniTree<INI_PAIR> pairs;  // before the first section
    pax::IniTree<INI_SECTION> sections;
    pax::IniArena arena;  // every node, text and index of the object
    // The section the last put found or made: writers put a section's keys one after
    // another, so most puts need no search. Sections are never removed.
    INI_SECTION *last_put = nullptr;
};

namespace pax {

// Parses text[0, size) (text[size] must be NUL); a NUL byte before size is a
// bad symbol rather than a silent end of the file.
INI *ini_parse_text(const char *text, std::size_t size, int *err, int *line) noexcept;

// Appends the object's INI text to out. Throws std::bad_alloc.
void ini_write_text(const INI &ini, std::string &out);

// Reads a whole file; code as my_readfile. The buffer is malloc'd with a NUL
// after size bytes.
char *read_file(const char *path, std::size_t *size, int *code) noexcept;

}  // namespace pax
