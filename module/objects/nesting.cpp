#include "nesting.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nanobind/nanobind.h>

#include "locks.h"

namespace nb = nanobind;

namespace {

using Handle = QPDFObjectHandle;

// How high a document's nesting bound may rise before the document is
// measured afresh: far above anything a file holds, far below what qpdf's
// recursive walks can take on a thread's stack.
constexpr int kNestingBoundCeiling = 1000;

[[noreturn]] void raise_too_deep(const std::string &where = "") {
  throw nb::value_error(("PDF objects may not be nested more than " +
                         std::to_string(kMaxDirectNesting) + " levels deep" + where)
                            .c_str());
}

bool is_direct_container(Handle &h) {
  return h.isInitialized() && !h.isIndirect() && (h.isDictionary() || h.isArray());
}

} // namespace

std::vector<QPDFObjectHandle> direct_children(QPDFObjectHandle &h) {
  std::vector<QPDFObjectHandle> out;
  if (h.isDictionary()) {
    for (auto item : h.ditems())
      out.push_back(item.second);
  } else if (h.isArray()) {
    out = h.getArrayAsVector();
  }
  return out;
}

namespace {

// The number of each container a walk met: searched in a list while the
// walk is small (most stored values are), in a hash table beyond.
class NodeIndex {
 public:
  std::optional<size_t> find(const QPDFObject *key) const {
    if (!table_.empty()) {
      auto it = table_.find(key);
      return it == table_.end() ? std::nullopt : std::optional<size_t>(it->second);
    }
    for (auto &entry : list_)
      if (entry.first == key)
        return entry.second;
    return std::nullopt;
  }

  void add(const QPDFObject *key, size_t node) {
    if (table_.empty() && list_.size() < kListed) {
      list_.emplace_back(key, node);
      return;
    }
    if (table_.empty())
      table_.insert(list_.begin(), list_.end());
    table_.emplace(key, node);
  }

 private:
  static constexpr size_t kListed = 16;
  std::vector<std::pair<const QPDFObject *, size_t>> list_;
  std::unordered_map<const QPDFObject *, size_t> table_;
};

// The direct containers below some starting values, each once, and the
// level of each at its deepest: a part that several containers hold lies as
// deep as its deepest holder puts it.
struct Shape {
  std::vector<Handle> nodes;
  std::vector<int> level;
  int deepest = 0;
};

// Walks the direct containers from the starts, which lie at level first;
// refuses as soon as one lies deeper than limit. Without levels, the shape
// holds no nodes and the levels are those the walk first met (the refusal
// is exact either way). The walk keeps its own stack: the native one is too
// small for deep values in threads with small stacks.
Shape measure(const std::vector<Handle> &starts, int first, int limit, bool levels = true) {
  Shape shape;
  NodeIndex index;
  std::vector<int> height; // 0 while the walk is below the node
  std::vector<size_t> finished;
  bool shared = false;
  struct Frame {
    size_t node;
    std::vector<Handle> children;
    size_t next = 0;
    int tallest = 0;
  };
  std::vector<Frame> stack;
  // A part met again: what it holds is known, and lies deeper from here.
  auto meet = [&](size_t node, int at) {
    shared = true;
    if (height[node] > 0 && at + height[node] - 1 > limit)
      raise_too_deep();
    return height[node];
  };
  auto enter = [&](Handle h, int at) {
    if (at > limit)
      raise_too_deep();
    size_t node = shape.level.size();
    index.add(h.getObjectPtr(), node);
    if (levels)
      shape.nodes.push_back(h);
    shape.level.push_back(at);
    height.push_back(0);
    stack.push_back(Frame{node, direct_children(h)});
  };
  for (const Handle &start : starts) {
    Handle &value = const_cast<Handle &>(start);
    if (!is_direct_container(value))
      continue;
    if (auto found = index.find(value.getObjectPtr())) {
      meet(*found, first);
      continue;
    }
    enter(value, first);
    while (!stack.empty()) {
      Frame &frame = stack.back();
      if (frame.next < frame.children.size()) {
        Handle child = frame.children[frame.next++];
        if (!is_direct_container(child))
          continue;
        int at = shape.level[frame.node] + 1;
        if (auto known = index.find(child.getObjectPtr()))
          frame.tallest = std::max(frame.tallest, meet(*known, at));
        else
          enter(child, at); // frame is stale from here
        continue;
      }
      int tall = frame.tallest + 1;
      height[frame.node] = tall;
      finished.push_back(frame.node);
      stack.pop_back();
      if (!stack.empty())
        stack.back().tallest = std::max(stack.back().tallest, tall);
    }
  }
  if (shared && levels) {
    // Longest paths: every holder comes before what it holds in reverse
    // order of finishing; a loop back (to a part finished later) adds
    // nothing.
    std::vector<size_t> position(shape.level.size());
    for (size_t i = 0; i < finished.size(); ++i)
      position[finished[i]] = i;
    for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
      int at = shape.level[*it];
      if (at > limit)
        raise_too_deep();
      for (Handle &child : direct_children(shape.nodes[*it])) {
        if (!is_direct_container(child))
          continue;
        size_t below = *index.find(child.getObjectPtr());
        if (position[below] < position[*it])
          shape.level[below] = std::max(shape.level[below], at + 1);
      }
    }
  }
  for (int at : shape.level)
    shape.deepest = std::max(shape.deepest, at);
  return shape;
}

// Where a value goes: the level of the container it goes into, and a bound
// on that container's true level.
struct Place {
  int level;
  int bound;
};

// The level of each direct container the module stored or read out of a
// container of known level (the deepest it was seen at), and a bound on how
// deep it really lies: deeper than its level when the container it went
// into had no known level. Reads consult it often: the table is flat, keyed
// by address, and an entry whose object is gone counts as none. qpdf makes
// each object in one allocation with its count of holders, which a weak
// reference keeps: each record lets go of a few such references, and the
// table drops their entries when it grows.
class LevelBook {
 public:
  std::optional<Place> find(Handle &h) {
    std::lock_guard<std::mutex> guard(mutex_);
    return find_locked(h);
  }

  // Records child one level below holder, if holder's level is recorded.
  bool note_below(Handle &holder, Handle &child) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::optional<Place> place = find_locked(holder);
    if (place)
      note_locked(child, place->level + 1, place->bound + 1);
    return place.has_value();
  }

  void note(Handle &h, const Place &place) {
    std::lock_guard<std::mutex> guard(mutex_);
    note_locked(h, place.level, place.bound);
  }

  // Records the nodes of shape below place; floor gives, for a node not yet
  // recorded, how deep it may lie elsewhere (0 when nowhere else).
  void note_shape(Shape &shape, const Place &place, const std::vector<int> &floor) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < shape.nodes.size(); ++i) {
      int at = shape.level[i];
      int bound = place.bound + at;
      if (floor[i] > 0 && !find_locked(shape.nodes[i]))
        bound = std::max(bound, floor[i]);
      note_locked(shape.nodes[i], place.level + at, bound);
    }
  }

  // A measured level: the entry, if any, is exact from now on.
  void settle(Handle &h, int level) {
    std::lock_guard<std::mutex> guard(mutex_);
    Slot *slot = slot_of(h.getObjectPtr());
    if (slot == nullptr || slot->key == nullptr || slot->object.expired())
      return;
    slot->place.level = std::max(slot->place.level, level);
    slot->place.bound = slot->place.level;
  }

 private:
  struct Slot {
    const QPDFObject *key = nullptr;
    std::weak_ptr<QPDFObject> object;
    Place place{0, 0};
  };

  // The slot of key, or the empty slot where it would go; null while the
  // table is empty.
  Slot *slot_of(const QPDFObject *key) {
    if (slots_.empty())
      return nullptr;
    size_t mask = slots_.size() - 1;
    size_t i = (reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ULL >> 20 & mask;
    while (slots_[i].key != nullptr && slots_[i].key != key)
      i = (i + 1) & mask;
    return &slots_[i];
  }

  std::optional<Place> find_locked(Handle &h) {
    Slot *slot = slot_of(h.getObjectPtr());
    // An entry whose object is gone belongs to another object at the same
    // address.
    if (slot == nullptr || slot->key == nullptr || slot->object.expired())
      return std::nullopt;
    return slot->place;
  }

  void note_locked(Handle &h, int level, int bound) {
    if (2 * (used_ + 1) > slots_.size())
      grow();
    for (int i = 0; i < 4; ++i) {
      Slot &old = slots_[cursor_++ & (slots_.size() - 1)];
      if (old.key != nullptr && old.object.expired())
        old.object.reset();
    }
    Slot *slot = slot_of(h.getObjectPtr());
    if (slot->key == nullptr || slot->object.expired()) {
      if (slot->key == nullptr)
        ++used_;
      *slot = Slot{h.getObjectPtr(), h.getObj(), Place{level, bound}};
    } else {
      slot->place.level = std::max(slot->place.level, level);
      slot->place.bound = std::max(slot->place.bound, bound);
    }
  }

  // Rebuilds the table without the entries whose objects are gone, at
  // twice the size of those left (at least 1024 slots).
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    size_t live = 0;
    for (Slot &slot : old)
      if (slot.key != nullptr && !slot.object.expired())
        ++live;
    size_t size = 1024;
    while (size < 4 * (live + 1))
      size *= 2;
    slots_.resize(size);
    used_ = 0;
    for (Slot &slot : old) {
      if (slot.key == nullptr || slot.object.expired())
        continue;
      *slot_of(slot.key) = std::move(slot);
      ++used_;
    }
  }

  std::mutex mutex_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
  size_t cursor_ = 0;
};

LevelBook &level_book() {
  static LevelBook book;
  return book;
}

std::shared_ptr<QpdfEntry> entry_of(QPDF *q) {
  return q == nullptr ? nullptr : QpdfRegistry::find_lock(q);
}

bool is_top(Handle &holder) {
  return holder.isIndirect() || holder.isStream();
}

bool is_trailer(Handle &holder) {
  QPDF *owner = holder.getOwningQPDF();
  return entry_of(owner) && holder.isSameObjectAs(owner->getTrailer());
}

// The place inside holder when its level is known: an indirect object, a
// stream, a document's trailer, or a container the module recorded.
std::optional<Place> known_place(const Handle &holder_in) {
  Handle holder = holder_in;
  if (is_top(holder))
    return Place{0, 0};
  if (auto place = level_book().find(holder))
    return place;
  if (is_trailer(holder))
    return Place{0, 0};
  return std::nullopt;
}

// A container the module knows no level of: qpdf made it, and no one
// recorded where. It is counted at the first level; the bound of its
// document says how deep it may really lie. One that no document owns is a
// structure of its own, measured afresh wherever it is stored.
Place unknown_place(QPDF *owner) {
  if (auto entry = entry_of(owner))
    return {1, entry->nesting_bound.load()};
  return {1, 1};
}

Place place_in(QPDF *owner, const Handle &holder) {
  if (auto place = known_place(holder))
    return *place;
  return unknown_place(owner);
}

// Every direct container of q, measured: the document's bound becomes what
// it holds, and the levels the module recorded for its containers exact.
void measure_document(QPDF &q) {
  std::vector<Handle> starts;
  auto add_children = [&](Handle value) {
    if (value.isStream())
      value = value.getDict();
    for (Handle &child : direct_children(value))
      starts.push_back(child);
  };
  add_children(q.getTrailer());
  for (Handle &object : q.getAllObjects())
    add_children(object);
  Shape shape = measure(starts, 1, std::numeric_limits<int>::max());
  for (size_t i = 0; i < shape.nodes.size(); ++i)
    level_book().settle(shape.nodes[i], shape.level[i]);
  if (auto entry = entry_of(&q))
    entry->nesting_bound = std::max(kMaxDirectNesting, shape.deepest);
}

void store_at(QPDF *owner, const std::function<Place()> &where, const Handle &value_in) {
  Handle value = value_in;
  if (!is_direct_container(value))
    return;
  Place place = where();
  Shape shape = measure({value}, 1, kMaxDirectNesting - place.level);
  int reach = place.bound + shape.deepest;
  std::shared_ptr<QpdfEntry> entry;
  if (place.bound > place.level && (entry = entry_of(owner)) && reach > entry->nesting_bound) {
    if (reach > kNestingBoundCeiling) {
      measure_document(*owner);
      place = where();
      reach = place.bound + shape.deepest;
      if (reach > kNestingBoundCeiling)
        raise_too_deep();
    }
    if (reach > entry->nesting_bound)
      entry->nesting_bound = reach;
  }
  // A part of the value that qpdf made (one of a document, read out of a
  // container of unknown level) may lie elsewhere too, as deep as the bound
  // of its document allows.
  std::vector<int> floor(shape.nodes.size(), 0);
  for (size_t i = 0; i < shape.nodes.size(); ++i)
    if (QPDF *of = shape.nodes[i].getOwningQPDF())
      if (auto theirs = entry_of(of))
        floor[i] = theirs->nesting_bound;
  level_book().note_shape(shape, place, floor);
}

struct ObjGenHash {
  size_t operator()(const QPDFObjGen &og) const noexcept {
    return std::hash<long long>()((static_cast<long long>(og.getObj()) << 20) ^ og.getGen());
  }
};

} // namespace

void check_direct_depth(const QPDFObjectHandle &h) {
  measure({h}, 1, kMaxDirectNesting, false);
}

QPDFObjectHandle new_array_checked(const std::vector<QPDFObjectHandle> &items) {
  measure(items, 2, kMaxDirectNesting, false);
  return QPDFObjectHandle::newArray(items);
}

QPDFObjectHandle new_dictionary_checked(const std::map<std::string, QPDFObjectHandle> &items) {
  std::vector<Handle> starts;
  starts.reserve(items.size());
  for (auto &item : items)
    starts.push_back(item.second);
  measure(starts, 2, kMaxDirectNesting, false);
  return QPDFObjectHandle::newDictionary(items);
}

void check_store_depth(QPDF *owner, const QPDFObjectHandle &holder, const QPDFObjectHandle &value) {
  auto where = [&] { return place_in(owner, holder); };
  store_at(owner, where, value);
}

void check_store_depth(QPDF *owner, const QPDFObjectHandle &value) {
  auto where = [] { return Place{0, 0}; };
  store_at(owner, where, value);
}

void check_placed_depth(QPDF *owner, const QPDFObjectHandle &value) {
  auto where = [&] { return unknown_place(owner); };
  store_at(owner, where, value);
}

namespace {

// Only a container qpdf parsed is worth recording as it is read: the module
// recorded each one it stored, and any other counts as of unknown level.
bool worth_noting(Handle &child) {
  return child.getParsedOffset() >= 0 && is_direct_container(child);
}

} // namespace

void note_read_child(const QPDFObjectHandle &holder_in, const QPDFObjectHandle &child_in) {
  Handle &child = const_cast<Handle &>(child_in);
  if (!worth_noting(child))
    return;
  Handle &holder = const_cast<Handle &>(holder_in);
  if (is_top(holder))
    level_book().note(child, Place{1, 1});
  else if (!level_book().note_below(holder, child) && is_trailer(holder))
    level_book().note(child, Place{1, 1});
}

void note_read_children(const QPDFObjectHandle &holder, const QPDFObjectHandle &container_in) {
  Handle container = container_in;
  std::optional<Place> place;
  // False once the holder's level proves unknown.
  auto note = [&](Handle child) {
    if (!worth_noting(child))
      return true;
    if (!place && !(place = known_place(holder)))
      return false;
    level_book().note(child, Place{place->level + 1, place->bound + 1});
    return true;
  };
  if (container.isDictionary()) {
    for (auto item : container.ditems())
      if (!note(item.second))
        return;
  } else if (container.isArray()) {
    for (auto item : container.aitems())
      if (!note(item))
        return;
  }
}

void note_stream_dict(const QPDFObjectHandle &dict_in) {
  Handle dict = dict_in;
  if (is_direct_container(dict))
    level_book().note(dict, Place{0, 0});
}

void take_nesting_bound(QPDF *target, const QPDFObjectHandle &from) {
  take_nesting_bound(target, const_cast<QPDFObjectHandle &>(from).getOwningQPDF());
}

void take_nesting_bound(QPDF *target, QPDF *source) {
  if (source == nullptr || source == target)
    return;
  auto theirs = entry_of(source);
  auto ours = entry_of(target);
  if (theirs && ours && theirs->nesting_bound > ours->nesting_bound)
    ours->nesting_bound = theirs->nesting_bound.load();
}

void note_copies_below(QPDF *owner, const QPDFObjectHandle &holder) {
  auto entry = entry_of(owner);
  if (!entry)
    return;
  // qpdf copies at most a page's /Resources and the dictionaries in it.
  constexpr int kCopiedLevels = 2;
  // Far below overflow in the sums of levels and bounds, far above the
  // ceiling that has a document measured afresh.
  constexpr int kHighestBound = 1 << 20;
  int below = kCopiedLevels;
  if (holder.isInitialized())
    below += place_in(owner, holder).bound;
  int bound = std::max(entry->nesting_bound.load(), kMaxDirectNesting);
  entry->nesting_bound = std::min(kHighestBound, bound + std::min(below, kHighestBound));
}

void check_written_depth(QPDF &q) {
  auto entry = entry_of(&q);
  if (!entry || entry->nesting_bound <= kMaxDirectNesting)
    return;
  // How many levels of direct containers each container holds, itself
  // included; each shared part measured once.
  std::unordered_map<const QPDFObject *, int> height;
  std::unordered_set<QPDFObjGen, ObjGenHash> seen;
  std::vector<Handle> objects{q.getTrailer()};
  struct Frame {
    Handle h;
    std::vector<Handle> children;
    size_t next = 0;
    int tallest = 0;
  };
  // Measures the objects waiting and those they refer to; true when all lie
  // within the bound. One that the write would reach (written) and does not
  // is refused.
  auto walk = [&](bool written) {
    bool within = true;
    while (!objects.empty()) {
      Handle object = objects.back();
      objects.pop_back();
      Handle top = object.isStream() ? object.getDict() : object;
      std::vector<Frame> stack(1);
      stack.back().children = direct_children(top);
      for (;;) {
        Frame &frame = stack.back();
        if (frame.next < frame.children.size()) {
          Handle child = frame.children[frame.next++];
          if (child.isIndirect()) {
            if (seen.insert(child.getObjGen()).second)
              objects.push_back(child);
            continue;
          }
          if (!is_direct_container(child))
            continue;
          auto known = height.find(child.getObjectPtr());
          if (known != height.end()) {
            frame.tallest = std::max(frame.tallest, known->second);
            continue;
          }
          height[child.getObjectPtr()] = 0; // a loop back adds nothing
          Frame next;
          next.children = direct_children(child);
          next.h = child;
          stack.push_back(std::move(next));
          continue;
        }
        if (stack.size() == 1)
          break;
        int tall = frame.tallest + 1;
        height[frame.h.getObjectPtr()] = tall;
        stack.pop_back();
        stack.back().tallest = std::max(stack.back().tallest, tall);
      }
      if (stack.back().tallest <= kMaxDirectNesting)
        continue;
      within = false;
      if (written) {
        std::string what = object.isIndirect() ? "object " + object.getObjGen().unparse(' ')
                                               : std::string("the trailer");
        raise_too_deep(" (" + what + " is): the document was not written");
      }
    }
    return within;
  };
  walk(true);
  // The rest of the table, which the write leaves out: when it lies within
  // the bound too, so does the whole document, and later writes need no walk
  // until a store raises the bound again.
  for (Handle &object : q.getAllObjects())
    if (seen.insert(object.getObjGen()).second)
      objects.push_back(object);
  if (walk(false))
    entry->nesting_bound = kMaxDirectNesting;
}
