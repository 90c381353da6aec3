// How deep direct structures nest, and the bound the module keeps on it.
//
// qpdf's parser reads no object whose containers nest deeper than 500
// levels, so the direct structure below an indirect object may be at most
// kMaxDirectNesting levels deep; qpdf also walks direct structures by
// recursion (unparsing, writing, teardown), which a far deeper one would
// overflow. qpdf's direct objects know no parent, so the module records the
// level of each direct container it stores (the deepest it was stored at)
// and refuses a store that would take any container beyond the bound. A
// container the module has neither stored nor read out of a container of
// known level (one qpdf parsed or copied) has no record: a store into it
// counts it at the first level, and raises its document's nesting bound
// (QpdfEntry::nesting_bound) by what may lie above it. A document whose bound
// is beyond kMaxDirectNesting has every write checked first.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

constexpr int kMaxDirectNesting = 499;

// The values a dictionary or an array holds, in order; nothing for others.
std::vector<QPDFObjectHandle> direct_children(QPDFObjectHandle &h);

// Refuses a direct structure nested deeper than kMaxDirectNesting.
void check_direct_depth(const QPDFObjectHandle &h);
// New direct containers, refused when they would be nested too deep.
QPDFObjectHandle new_array_checked(const std::vector<QPDFObjectHandle> &items);
QPDFObjectHandle new_dictionary_checked(const std::map<std::string, QPDFObjectHandle> &items);

// Before value is stored into holder (a dictionary, an array or a stream)
// whose registered owner is owner (or none): refuses the store when it would
// nest too deep, else records the levels of value's containers.
void check_store_depth(QPDF *owner, const QPDFObjectHandle &holder, const QPDFObjectHandle &value);
// The same for a value stored straight into an indirect object of owner, or
// made one.
void check_store_depth(QPDF *owner, const QPDFObjectHandle &value);
// The same for a value that qpdf stores into owner where the module does not
// see (into a tree's nodes, say).
void check_placed_depth(QPDF *owner, const QPDFObjectHandle &value);
// A direct container that qpdf parsed, read out of holder (a dictionary, an
// array or a stream), lies one level below it: recorded when holder's level
// is known. Each container qpdf parses has one holder, so its level is then
// exact.
void note_read_child(const QPDFObjectHandle &holder, const QPDFObjectHandle &child);
// The same for every child of container, the contents of holder (holder
// itself, or the dictionary of a stream).
void note_read_children(const QPDFObjectHandle &holder, const QPDFObjectHandle &container);
// A stream's dictionary, handed out on its own, lies where the stream does:
// what is stored into it or read out of it lies at the first level.
void note_stream_dict(const QPDFObjectHandle &dict);
// Before qpdf copies objects of source (or of the document that from belongs
// to) into target: target takes over the nesting bound of the source.
void take_nesting_bound(QPDF *target, QPDF *source);
void take_nesting_bound(QPDF *target, const QPDFObjectHandle &from);
// Before qpdf's own page and annotation code runs over holder (a page, a
// new form XObject; none for the whole document) of owner: it may copy an
// indirect object (a page's /Resources, a dictionary of it) into a direct
// place up to two levels below holder, where the copy's structure lies
// deeper than the original did. The bound of owner rises by as much, so that
// its writes check what they write.
void note_copies_below(QPDF *owner, const QPDFObjectHandle &holder = QPDFObjectHandle());
// Before a write of q: refuses it when the bound of q is beyond
// kMaxDirectNesting and an object that the write reaches nests deeper.
void check_written_depth(QPDF &q);
