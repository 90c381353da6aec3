// The content scopes of a page: each content stream reachable from it
// (the page's own, form XObjects, appearance streams and icons, tiling
// patterns, Type 3 glyph procedures, soft-mask groups) paired with the
// resources its operators are resolved against.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nanobind/nanobind.h>

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "objectset.h"

namespace nb = nanobind;

enum content_scope_kind : uint32_t {
  scope_page = 1,
  scope_form = 2,
  scope_appearance = 4,
  scope_pattern = 8,
  scope_glyph = 16,
  scope_softmask = 32,
};

struct ContentScope {
  content_scope_kind kind;
  QPDFObjectHandle scope;
  QPDFObjectHandle resources; // refers to nothing when the scope has none
};

// A pair of handles compared by the identities of both.
struct HandlePair {
  QPDFObjectHandle first;
  QPDFObjectHandle second;
};
struct HandlePairHash {
  std::size_t operator()(const HandlePair &p) const noexcept {
    std::size_t a = IdentityHash()(p.first);
    std::size_t b = IdentityHash()(p.second);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};
struct HandlePairEqual {
  bool operator()(const HandlePair &a, const HandlePair &b) const noexcept {
    return identity_of(a.first) == identity_of(b.first) &&
           identity_of(a.second) == identity_of(b.second);
  }
};
using HandlePairSet = std::unordered_set<HandlePair, HandlePairHash, HandlePairEqual>;

// Finds the content scopes below pages and form XObjects. What it has seen
// is kept from one walk to the next, so one walker over every page of a
// document reports a shared scope once.
class ContentScopeWalk {
 public:
  ContentScopeWalk() = default;
  ContentScopeWalk(const ContentScopeWalk &) = delete;
  ContentScopeWalk &operator=(const ContentScopeWalk &) = delete;

  // The scopes newly found from root (a page dictionary or a form XObject)
  // whose kind is in mask, in discovery order.
  // Waits for a walk in progress on another thread first.
  std::vector<ContentScope> walk(const QPDFObjectHandle &root, uint32_t mask);

 private:
  std::vector<ContentScope> walk_scopes(const QPDFObjectHandle &root, uint32_t mask);
  void visit_scope(content_scope_kind kind, const QPDFObjectHandle &scope,
                   const QPDFObjectHandle &res);
  void scan_resources(const QPDFObjectHandle &res);
  void visit_nested_scope(content_scope_kind kind, const QPDFObjectHandle &scope,
                          const QPDFObjectHandle &res, bool may_inherit);
  void mark_inheriting(const QPDFObjectHandle &res);
  void visit_form(content_scope_kind kind, const QPDFObjectHandle &x);
  void visit_type3_font(const QPDFObjectHandle &font);
  void visit_annotations(const QPDFObjectHandle &page);
  void visit_appearance(const QPDFObjectHandle &x);

  std::mutex mutex;
  // The thread walking now, if any: a walk that the same thread starts again
  // from inside (a stream it reads calling back) would wait for itself.
  std::atomic<std::thread::id> walking{};
  HandlePairSet visited;
  IdentitySet scanned;
  HandlePairSet scan_contexts;
  IdentitySet inheriting;
  std::unordered_map<QPDFObjectHandle, IdentitySet, IdentityHash, IdentityEqual> parents;
  uint32_t kinds = 0;
  QPDFObjectHandle inherited_resources;
  QPDFObjectHandle current_resources;
  std::deque<QPDFObjectHandle> queue;
  std::vector<ContentScope> results;
};

// Registers _ContentScopeKind and _ContentScopeWalk.
void init_content_scope(nb::module_ &m);
