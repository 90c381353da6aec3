// The page tree as qpdf's own walks of it see it.
#pragma once

#include <unordered_set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

// Refuses a page tree that qpdf would walk without end. qpdf checks the tree
// for loops only when it builds its list of pages; its later walks trust
// that check and recurse through /Kids without one: flattening the tree
// (pushing inherited attributes down to the pages) before the first page
// edit or look-up, the push of a linearized save, and that of a document a
// page is copied out of. A node given /Kids that lead back to it after the
// list was built would take them round until the stack runs out. One walk
// from the root, before qpdf is handed the tree, raises PdfError instead
// and changes nothing.
//
// A node is a dictionary with /Kids, an array or a dictionary in its place,
// whatever its /Type, as qpdf's own check has it; a node met a second time,
// in a loop or listed twice, is refused as qpdf refuses it. A page (a
// dictionary without /Kids) may be met more than once.
class PageTreeCheck {
 public:
  // Walks the tree of q. With walk_always false the walk is left out while
  // qpdf has not built its list of pages: building it checks the tree.
  explicit PageTreeCheck(QPDF &q, bool walk_always = true);

  // Refuses a page about to be placed in the tree that is a node leading to
  // a node of the tree or of a page placed before it (the root given as a
  // page, say), or that loops below itself: once placed, the tree would
  // loop.
  void check_placed(QPDFObjectHandle page);

 private:
  // Walks the nodes below start, which was met last.
  void walk_below(QPDFObjectHandle start, const char *where);
  // Records a node met; a node met before is refused.
  void meet(QPDFObjectHandle node, const char *where);

  std::unordered_set<const void *> met_;
};

// The walk of PageTreeCheck with walk_always false: for a call that hands
// q's tree to qpdf's page calls and places no page (a page call lists the
// pages first where qpdf has not).
void require_page_tree_without_loops(QPDF &q);
// The walk of PageTreeCheck, always: for a write, which may write the tree
// without listing its pages. Forgets, too, that the page positions were laid
// out (see below): a write lays them out as qpdf sees fit.
void require_page_tree_to_write(QPDF &q);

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
