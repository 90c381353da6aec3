// The page tree as qpdf's own walks of it see it.

#include "page_tree.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "errors.h"
#include "locks.h"

namespace {

const std::string kids_key = "/Kids";

// Calls visit with each of a node's kids: the items of its /Kids array or,
// as qpdf reads a tree, a dictionary given in its place. Anything else
// leads nowhere.
template <class Visit>
void for_each_kid(QPDFObjectHandle &node, Visit visit) {
  QPDFObjectHandle kids = node.getKey(kids_key);
  if (kids.isDictionary()) {
    visit(kids);
    return;
  }
  if (!kids.isArray())
    return;
  int count = kids.getArrayNItems();
  for (int i = 0; i < count; ++i) {
    QPDFObjectHandle kid = kids.getArrayItem(i);
    visit(kid);
  }
}

// Pages are most of what the walk meets: a page without /Kids costs one
// lookup.
bool is_node(QPDFObjectHandle &h) {
  if (!h.isDictionary() || !h.hasKey(kids_key))
    return false;
  QPDFObjectHandle kids = h.getKey(kids_key);
  return kids.isArray() || kids.isDictionary();
}

std::string node_name(QPDFObjectHandle &node) {
  if (!node.isIndirect())
    return "a direct node";
  return "object " + node.getObjGen().unparse(' ');
}

// What an object met where a node was looked for is, for a message.
std::string what_is(QPDFObjectHandle &h) {
  std::string type = h.getTypeName();
  if (h.isIndirect())
    return "object " + h.getObjGen().unparse(' ') + (h.isDictionary() ? "" : " (" + type + ")");
  return "a direct " + type;
}

// The attributes qpdf pushes down from a node to the pages below it.
bool holds_inherited_attributes(QPDFObjectHandle &node) {
  return node.hasKey("/MediaBox") || node.hasKey("/CropBox") || node.hasKey("/Resources") ||
         node.hasKey("/Rotate");
}

constexpr const char *in_tree = "the page tree reaches this node more than once";
constexpr const char *in_placed =
    "the page to add is a node that the page tree would reach more than once";

// Fails the call with PdfError. It needs no interpreter lock, which the open
// gives up while it walks the tree.
[[noreturn]] void refuse(const std::string &text) {
  throw StructureLoop(text);
}

// The walk of a tree about to be written, which also refuses kids that the
// file would hold as null below a node passing attributes down: reading the
// file, qpdf pushes them down to each kid, and a null kid fails the whole
// read ("operation for dictionary attempted on object of type null").
class WrittenTreeCheck final : public PageTreeCheck {
 public:
  WrittenTreeCheck(QPDF &q, bool linearize)
      : q_(q), drops_unlisted_(linearize && q.everCalledGetAllPages()) {}

  // A loop or a tree too deep, refused during the walk, goes first.
  void walk(QPDFObjectHandle root) {
    walk_tree(std::move(root));
    if (fault_)
      refuse(*fault_);
  }

 private:
  void look_at_kid(QPDFObjectHandle &node, QPDFObjectHandle &kid, bool passes_down) override {
    if (!passes_down || fault_)
      return;
    if (kid.isNull())
      fault_ = node_name(node) +
               ": a kid of this page-tree node is null, and the node passes "
               "attributes down to its kids: the file written would not open";
    else if (drops_unlisted_ && kid.isIndirect() && kid.isDictionaryOfType("/Page") &&
             !listed().count(kid.getObjectPtr()))
      fault_ = node_name(node) + ": page object " + kid.getObjGen().unparse(' ') +
               ", a kid of this page-tree node, is not among the document's pages, and a "
               "linearized write leaves such a page out (null in its place); as the node passes "
               "attributes down to its kids, the file written would not open";
  }

  // The pages qpdf lists, once it has: a linearized write writes the pages
  // of its list and leaves out any other page object (before qpdf has
  // listed them, the write lists the tree as it is).
  const std::unordered_set<const void *> &listed() {
    if (!listed_) {
      listed_.emplace();
      for (const QPDFObjectHandle &page : q_.getAllPages())
        listed_->insert(page.getObjectPtr());
    }
    return *listed_;
  }

  QPDF &q_;
  const bool drops_unlisted_;
  std::optional<std::unordered_set<const void *>> listed_;
  std::optional<std::string> fault_;
};

} // namespace

QPDFObjectHandle listing_root(QPDF &q) {
  QPDFObjectHandle node = q.getRoot().getKey("/Pages");
  std::unordered_set<const void *> seen;
  while (node.isDictionary() && node.hasKey("/Parent")) {
    // qpdf stops climbing at the first node it meets again.
    if (!seen.insert(node.getObjectPtr()).second)
      break;
    node = node.getKey("/Parent");
  }
  return node;
}

PageTreeCheck::PageTreeCheck(QPDF &q) {
  QPDFObjectHandle root =
      q.everCalledGetAllPages() ? q.getRoot().getKey("/Pages") : listing_root(q);
  // qpdf lists no pages of a root without /Kids.
  if (root.isDictionary() && root.hasKey(kids_key))
    walk_tree(std::move(root));
}

void PageTreeCheck::walk_tree(QPDFObjectHandle root) {
  meet(root, in_tree);
  bool passes_down = holds_inherited_attributes(root);
  walk_below(std::move(root), 1, passes_down, in_tree);
}

void PageTreeCheck::check_placed(QPDFObjectHandle page) {
  if (!is_node(page))
    return;
  meet(page, in_placed);
  // Placed among the root's kids.
  walk_below(page, 2, false, in_placed);
}

void PageTreeCheck::meet(QPDFObjectHandle node, const char *where) {
  if (!met_.insert(node.getObjectPtr()).second)
    refuse(node_name(node) + ": Loop detected in /Pages structure: " + where);
}

void PageTreeCheck::walk_below(QPDFObjectHandle start, int depth, bool passes_down,
                               const char *where) {
  struct Pending {
    QPDFObjectHandle node;
    int depth;
    bool passes_down;
  };
  // A stack of its own: a deep tree must not use up the native one.
  std::vector<Pending> pending{{std::move(start), depth, passes_down}};
  while (!pending.empty()) {
    Pending at = std::move(pending.back());
    pending.pop_back();
    for_each_kid(at.node, [&](QPDFObjectHandle &kid) {
      look_at_kid(at.node, kid, at.passes_down);
      if (!is_node(kid))
        return;
      meet(kid, where);
      if (at.depth >= kMaxPageTreeDepth)
        refuse(node_name(kid) + ": the page tree nests more than " +
               std::to_string(kMaxPageTreeDepth) + " levels deep");
      pending.push_back({kid, at.depth + 1, at.passes_down || holds_inherited_attributes(kid)});
    });
  }
}

void require_page_tree_without_loops(QPDF &q) {
  PageTreeCheck check(q);
}

void require_page_tree_to_list(QPDF &q) {
  if (!q.everCalledGetAllPages())
    PageTreeCheck check(q);
}

void require_page_tree_to_write(QPDF &q, bool linearize) {
  forget_page_positions(q);
  if (!q.getTrailer().getKey("/Root").isDictionary())
    refuse("the trailer's /Root is not a dictionary: the file written would have no catalog");
  QPDFObjectHandle root = q.getRoot().getKey("/Pages");
  if (!root.isDictionary())
    refuse("the catalog's /Pages is " + (root.isNull() ? "missing" : what_is(root)) +
           ": the file written would have no page tree");
  QPDFObjectHandle top = listing_root(q);
  bool elsewhere = top.getObjectPtr() != root.getObjectPtr();
  // Until qpdf lists the pages, it too takes the node it climbs to for the
  // root; after that its pages are those below the catalog's /Pages.
  if (elsewhere && q.everCalledGetAllPages())
    refuse(what_is(root) +
           ", the root of the page tree, has a /Parent: reading the file "
           "written, qpdf would climb it to " +
           what_is(top) + " and take that for the root");
  if (!top.isDictionary() || !top.hasKey(kids_key))
    refuse(what_is(top) +
           (elsewhere ? ", which qpdf climbs to through /Parent from the catalog's /Pages and "
                        "takes for the root of the page tree,"
                      : ", the root of the page tree,") +
           " has no /Kids: the file written would have no page tree");
  WrittenTreeCheck(q, linearize).walk(std::move(top));
}

void require_page_tree_for_look_up(QPDF &q) {
  std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q);
  if (!entry || !entry->page_positions_laid_out || q.getAllPages().empty())
    require_page_tree_without_loops(q);
}

void note_page_positions_laid_out(QPDF &q) {
  if (std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q))
    entry->page_positions_laid_out = true;
}

void forget_page_positions(QPDF &q) {
  if (std::shared_ptr<QpdfEntry> entry = QpdfRegistry::find_lock(&q))
    entry->page_positions_laid_out = false;
}
