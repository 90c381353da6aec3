// The page tree as qpdf's own walks of it see it.

#include "page_tree.h"

#include <memory>
#include <string>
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

constexpr const char *in_tree = "the page tree reaches this node more than once";
constexpr const char *in_placed =
    "the page to add is a node that the page tree would reach more than once";

} // namespace

PageTreeCheck::PageTreeCheck(QPDF &q, bool walk_always) {
  if (!walk_always && !q.everCalledGetAllPages())
    return;
  QPDFObjectHandle root = q.getRoot().getKey("/Pages");
  if (!root.isDictionary())
    return;
  meet(root, in_tree);
  walk_below(root, in_tree);
}

void PageTreeCheck::check_placed(QPDFObjectHandle page) {
  if (!is_node(page))
    return;
  meet(page, in_placed);
  walk_below(page, in_placed);
}

void PageTreeCheck::meet(QPDFObjectHandle node, const char *where) {
  if (!met_.insert(node.getObjectPtr()).second)
    raise_python(module_exceptions().PdfError.ptr(),
                 node_name(node) + ": Loop detected in /Pages structure: " + where);
}

void PageTreeCheck::walk_below(QPDFObjectHandle start, const char *where) {
  // A stack of its own: a deep tree must not use up the native one.
  std::vector<QPDFObjectHandle> pending{std::move(start)};
  while (!pending.empty()) {
    QPDFObjectHandle node = std::move(pending.back());
    pending.pop_back();
    for_each_kid(node, [&](QPDFObjectHandle &kid) {
      if (!is_node(kid))
        return;
      meet(kid, where);
      pending.push_back(std::move(kid));
    });
  }
}

void require_page_tree_without_loops(QPDF &q) {
  PageTreeCheck check(q, false);
}

void require_page_tree_to_write(QPDF &q) {
  forget_page_positions(q);
  PageTreeCheck check(q);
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
