// The page tree as qpdf's own walks of it see it.
#pragma once

#include <unordered_set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

// The deepest a page tree may nest, in nodes from its root down. qpdf lists
// the pages and pushes inherited attributes down by recursion, a native
// frame per level: some 21,000 levels used up a stack of 8 MB. Files nest a
// few levels.
constexpr int kMaxPageTreeDepth = 1000;

// Refuses a page tree that qpdf would walk without end. qpdf checks the tree
// for loops only when it builds its list of pages; its later walks trust
// that check and recurse through /Kids without one: flattening the tree
// (pushing inherited attributes down to the pages) before the first page
// edit or look-up, the push of a linearized save, and that of a document a
// page is copied out of. A node given /Kids that lead back to it after the
// list was built would take them round until the stack runs out. One walk
// from the root, before qpdf is handed the tree, raises PdfError instead
// and changes nothing. A tree deeper than kMaxPageTreeDepth, which qpdf's
// recursion would take until the stack runs out, is refused the same way.
//
// The walk starts where qpdf's next walk starts: at the catalog's /Pages
// once qpdf has listed the pages, and before that at the node qpdf's
// listing starts from (see listing_root).
//
// A node is a dictionary with /Kids, an array or a dictionary in its place,
// whatever its /Type, as qpdf's own check has it; a node met a second time,
// in a loop or listed twice, is refused as qpdf refuses it. A page (a
// dictionary without /Kids) may be met more than once.
class PageTreeCheck {
 public:
  // Walks the tree of q.
  explicit PageTreeCheck(QPDF &q);
  virtual ~PageTreeCheck() = default;

  // Refuses a page about to be placed in the tree that is a node leading to
  // a node of the tree or of a page placed before it (the root given as a
  // page, say), or that loops below itself or nests too deep below the
  // root: once placed, the tree would loop.
  void check_placed(QPDFObjectHandle page);

 protected:
  PageTreeCheck() = default;
  // Walks the tree below its root.
  void walk_tree(QPDFObjectHandle root);
  // Sees each kid of each node walked. passes_down: whether the node or a
  // node above it holds attributes that qpdf pushes down to the kids.
  virtual void look_at_kid(QPDFObjectHandle &, QPDFObjectHandle &, bool) {}

 private:
  // Walks the nodes below start, which was met last at depth.
  void walk_below(QPDFObjectHandle start, int depth, bool passes_down, const char *where);
  // Records a node met; a node met before is refused.
  void meet(QPDFObjectHandle node, const char *where);

  std::unordered_set<const void *> met_;
};

// The node qpdf's listing of the pages starts from: the catalog's /Pages,
// or, as long as that has a /Parent, what it leads to (qpdf takes a /Pages
// with a parent for a node inside the tree and climbs to the top).
QPDFObjectHandle listing_root(QPDF &q);

// The walk of PageTreeCheck: for a call that hands q's tree to qpdf's page
// calls and places no page.
void require_page_tree_without_loops(QPDF &q);
// The walk of PageTreeCheck while qpdf has not listed the pages: for a call
// that may have qpdf list them (by recursion) and that otherwise leaves
// the tree alone.
void require_page_tree_to_list(QPDF &q);
// For a write, which may write the tree without listing its pages: refuses a
// document whose file would not open again for its page tree. Its catalog
// must have a /Pages dictionary; the root qpdf lists the pages of the file
// from must be that one where qpdf has listed the document's pages (a
// /Parent given to it since would send a reader elsewhere) and must have
// /Kids; the tree is walked as PageTreeCheck walks it; and no kid of a node
// that passes attributes down may be written as null (qpdf's push of them
// on reading fails on a null kid). A linearized write (linearize: or one
// that may be) writes as null a page object that qpdf does not list.
// Forgets, too, that the page positions were laid out (see below): a write
// lays them out as qpdf sees fit.
void require_page_tree_to_write(QPDF &q, bool linearize = true);

// qpdf finds a page by the positions of its pages, which it lays out by
// flattening the tree the first time it looks one up, and again once they
// are all gone; after that a look-up walks no tree. A walk before every
// look-up would cost each one the whole tree, so the walk of a look-up is
// left out once the module has seen qpdf lay the positions out, until the
// pages are all gone or a call that restructures the document wholesale (a
// write, an update from qpdf JSON) may have had them laid out anew.
void require_page_tree_for_look_up(QPDF &q);
// After a look-up that succeeded.
void note_page_positions_laid_out(QPDF &q);
// After a call that may have them laid out anew.
void forget_page_positions(QPDF &q);
