// Page: one page of a document, over qpdf's page helper.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <nanobind/nanobind.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace nb = nanobind;

// The zero-based position of the page dictionary in the document. ValueError
// when the page belongs to another document or none, or when qpdf cannot
// place it. Takes no lock: callers hold the owner guard.
uint64_t page_index(QPDF &owner, QPDFObjectHandle page);

// What the content token filters write during one linearized save. qpdf
// writes such a file in two passes and runs each filter in each (once more
// besides, as qpdf 12 does), laying out the last pass by what an earlier
// one wrote: a filter that writes anything else from one run to the next
// makes a file that does not hold together. A filter attachment serves one
// content stream, written once per pass, so all its runs in one save must
// agree; each is summed up by a digest of what it wrote. A save holds one
// of these on its thread while qpdf writes.
class FilterRuns {
 public:
  FilterRuns();
  ~FilterRuns();
  FilterRuns(const FilterRuns &) = delete;
  FilterRuns &operator=(const FilterRuns &) = delete;

  // Whether every run of each filter wrote what its first run did.
  bool runs_agree() const;
  // Raises PdfError unless they did: the file just written does not hold
  // together.
  void require_runs_agree() const;

  // The log of the running save on this thread, or none.
  static FilterRuns *active();
  // Tells runs of one save from another's.
  uint64_t serial() const { return serial_; }
  void add(const void *filter, uint64_t digest);

 private:
  FilterRuns *previous_;
  uint64_t serial_;
  std::map<const void *, std::vector<uint64_t>> runs_;
};

// Refuses a page that would bring objects of another document into target's
// page tree: a page whose document is gone, or a direct page that is or
// holds another document's object (qpdf copies an indirect page of another
// document itself).
void check_page_to_place(QPDF &target, QPDFObjectHandle page);

// Registers Page.
void init_page(nb::module_ &m);
