// _ContentScopeKind and _ContentScopeWalk: the content streams reachable from
// a page, each with the resources its operators are resolved against.
#include "content_scope.h"

#include <string>
#include <utility>

#include <qpdf/QPDFObjectHelper.hh>

#include "conversion.h"
#include "index_arg.h"
#include "owner_guard.h"

namespace {

using Handle = QPDFObjectHandle;
constexpr Nested own = Nested::own_owners_only;

// The dictionary of a dictionary, or of a stream; nothing otherwise.
Handle dictionary_of(const Handle &obj) {
  if (!obj.isInitialized())
    return Handle();
  if (obj.isStream())
    return Handle(obj).getDict();
  return obj.isDictionary() ? obj : Handle();
}

// The value under key when it is a dictionary; nothing otherwise.
Handle dict_under(const Handle &obj, const std::string &key) {
  Handle d = dictionary_of(obj);
  if (!d.isInitialized())
    return Handle();
  // A missing key comes back from getKey as a null object, which fails the dictionary test, so
  // callers need check only isInitialized.
  Handle v = d.getKey(key);
  return v.isDictionary() ? v : Handle();
}

// The values of a dictionary, in qpdf's iteration order. A copy, so that
// nothing the visit does can disturb the iteration.
std::vector<Handle> values_of(const Handle &dict) {
  std::vector<Handle> out;
  if (!dict.isInitialized())
    return out;
  for (auto &entry : Handle(dict).ditems())
    out.push_back(entry.second);
  return out;
}

// Leaves the per-walk handles empty however the walk ends.
struct WalkReset {
  Handle &inherited;
  Handle &current;
  ~WalkReset() {
    inherited = Handle();
    current = Handle();
  }
};

} // namespace

// Works breadth first: the root, then its annotations' appearances, then whatever the queued
// resource dictionaries lead to. Only results and queue are emptied here. The sets of visited
// pairs and scanned dictionaries carry over, so a second walk with the same walker leaves out
// pairs that an earlier one met.
std::vector<ContentScope> ContentScopeWalk::walk_scopes(const QPDFObjectHandle &root,
                                                        uint32_t mask) {
  kinds = mask;
  results.clear();
  queue.clear();
  WalkReset reset{inherited_resources, current_resources};
  if (!root.isInitialized() || !(root.isDictionary() || root.isStream()))
    return {};
  bool form = root.isFormXObject();
  // qpdf reads attributes of pages and form XObjects; of any other stream
  // it would only warn and give null.
  Handle res;
  if (root.isDictionary() || form)
    res = QPDFPageObjectHelper(root).getAttribute("/Resources", false);
  // Absent resources become an uninitialized handle, not a null object, because the visits below
  // take isInitialized to mean that there is a dictionary to scan.
  if (!res.isInitialized() || !res.isDictionary())
    res = Handle();
  // What nested scopes without resources of their own fall back to. With a form as root there is
  // no page to fall back to, so such scopes are reported without resources.
  inherited_resources = form ? Handle() : res;
  visit_scope(form ? scope_form : scope_page, root, res);
  if (!form)
    visit_annotations(root);
  while (!queue.empty()) {
    Handle next = queue.front();
    queue.pop_front();
    scan_resources(next);
  }
  std::vector<ContentScope> out;
  out.swap(results);
  return out;
}

// The key is the pair, not the stream alone: a form without resources, reached from two pages with
// different ones, is reported once for each, since its operators resolve differently.
void ContentScopeWalk::visit_scope(content_scope_kind kind, const QPDFObjectHandle &scope,
                                   const QPDFObjectHandle &res) {
  bool fresh = visited.insert(HandlePair{scope, res}).second;
  if (fresh && (kind & kinds) != 0)
    results.push_back(ContentScope{kind, scope, res});
  // Queued even when the pair is known: the scan decides whether anything
  // new can come of it.
  if (res.isInitialized())
    queue.push_back(res);
}

// A dictionary is scanned again only if something below it falls back to the page's resources, and
// then once for each such fallback. Say pages with resources P1 and P2 both use form F with
// resources R, and R names form G, which has none. The first page reports G with P1 and marks R as
// inheriting; on the second, R is scanned again and G is reported with P2. A dictionary that leads
// back to itself ends at the pair test.
void ContentScopeWalk::scan_resources(const QPDFObjectHandle &res) {
  if (scanned.count(res) != 0 && inheriting.count(res) == 0)
    return;
  if (!scan_contexts.insert(HandlePair{res, inherited_resources}).second)
    return;
  scanned.insert(res);
  // The visits below record this dictionary as the parent of those they find. They only queue
  // further dictionaries and never scan them, so the value holds for the whole scan and deep
  // nesting does not deepen the call stack.
  current_resources = res;

  for (const Handle &x : values_of(dict_under(res, "/XObject")))
    visit_form(scope_form, x);

  for (const Handle &pattern : values_of(dict_under(res, "/Pattern"))) {
    if (!pattern.isStream())
      continue;
    Handle type = Handle(pattern).getDict().getKey("/PatternType");
    // A pattern does not inherit: without /Resources it is reported with none, and nothing in the
    // current dictionary is marked.
    if (type.isNumber() && type.getNumericValue() == 1) // tiling, not shading
      visit_nested_scope(scope_pattern, pattern, dict_under(pattern, "/Resources"), false);
  }

  for (const Handle &font : values_of(dict_under(res, "/Font")))
    visit_type3_font(font);

  for (const Handle &gs : values_of(dict_under(res, "/ExtGState"))) {
    Handle mask = dict_under(gs, "/SMask");
    if (mask.isInitialized())
      visit_form(scope_softmask, mask.getKey("/G"));
    // dict_under also accepts a stream, but getKey is called directly here, hence the test. The
    // /Font entry is an array whose first item is the font.
    if (gs.isDictionary()) {
      Handle font = Handle(gs).getKey("/Font");
      if (font.isArray() && font.getArrayNItems() >= 1)
        visit_type3_font(font.getArrayItem(0));
    }
  }
  current_resources = Handle();
}

void ContentScopeWalk::visit_form(content_scope_kind kind, const QPDFObjectHandle &x) {
  if (x.isInitialized() && x.isFormXObject())
    visit_nested_scope(kind, x, dict_under(x, "/Resources"), true);
}

void ContentScopeWalk::visit_type3_font(const QPDFObjectHandle &font) {
  if (!font.isInitialized() || !font.isDictionary() ||
      !Handle(font).getKey("/Subtype").isNameAndEquals("/Type3"))
    return;
  Handle procs = dict_under(font, "/CharProcs");
  if (!procs.isInitialized())
    return;
  // Glyph streams share the resources of their font; a /Resources entry in a glyph's own
  // dictionary is not looked at.
  Handle res = dict_under(font, "/Resources");
  for (const Handle &glyph : values_of(procs))
    if (glyph.isStream())
      visit_nested_scope(scope_glyph, glyph, res, true);
}

void ContentScopeWalk::visit_nested_scope(content_scope_kind kind, const QPDFObjectHandle &scope,
                                          const QPDFObjectHandle &res, bool may_inherit) {
  if (res.isInitialized()) {
    // The link is recorded even for a dictionary already scanned, so that a later mark on res
    // reaches this parent too. If res is marked already, that moment has passed and the parent is
    // marked at once.
    parents[res].insert(current_resources);
    if (inheriting.count(res) != 0)
      mark_inheriting(current_resources);
    visit_scope(kind, scope, res);
  } else if (may_inherit) {
    mark_inheriting(current_resources);
    visit_scope(kind, scope, inherited_resources);
  } else {
    visit_scope(kind, scope, Handle());
  }
}

// Marks res and everything that leads to it, up through the recorded parents. Stopping at a marked
// dictionary is enough, because its parents are marked along with it or when they are linked; it
// also ends cycles.
void ContentScopeWalk::mark_inheriting(const QPDFObjectHandle &res) {
  std::vector<Handle> work{res};
  while (!work.empty()) {
    Handle x = work.back();
    work.pop_back();
    if (!inheriting.insert(x).second)
      continue;
    auto found = parents.find(x);
    if (found != parents.end())
      work.insert(work.end(), found->second.begin(), found->second.end());
  }
}

void ContentScopeWalk::visit_annotations(const QPDFObjectHandle &page) {
  if (!page.isDictionary())
    return;
  Handle annots = Handle(page).getKey("/Annots");
  if (!annots.isArray())
    return;
  int count = annots.getArrayNItems();
  for (int i = 0; i < count; ++i) {
    Handle annot = annots.getArrayItem(i);
    Handle ap = dict_under(annot, "/AP");
    // A value of /AP is either the appearance stream itself or a dictionary of streams, one for
    // each state.
    for (const Handle &v : values_of(ap)) {
      if (v.isStream()) {
        visit_appearance(v);
      } else if (v.isDictionary()) {
        for (const Handle &state : values_of(v))
          visit_appearance(state);
      }
    }
    Handle mk = dict_under(annot, "/MK");
    if (mk.isInitialized()) {
      // A missing icon gives null here, which visit_appearance passes over.
      for (const char *key : {"/I", "/RI", "/IX"})
        visit_appearance(mk.getKey(key));
    }
  }
}

void ContentScopeWalk::visit_appearance(const QPDFObjectHandle &x) {
  // Appearance streams never take the page's resources.
  if (x.isInitialized() && x.isStream())
    visit_scope(scope_appearance, x, dict_under(x, "/Resources"));
}

std::vector<ContentScope> ContentScopeWalk::walk(const QPDFObjectHandle &root, uint32_t mask) {
  // Tested before the mutex, which is not recursive: a thread that came back here during its own
  // walk would otherwise wait for itself.
  if (walking.load() == std::this_thread::get_id())
    throw nb::builtin_exception(nb::exception_type::runtime_error,
                                "this walker is already walking on this thread");
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // Another thread is walking with this walker; it may need the
    // interpreter lock to read its document.
    nb::gil_scoped_release unlocked;
    // The mutex is taken while the interpreter lock is released; the latter is taken back when
    // this block ends. Waiting with it held could deadlock with a walk that needs it to finish.
    lock.lock();
  }
  // Declared after the lock and so destroyed before it: the thread id is cleared while the mutex
  // is still held, and cannot wipe out the id of the next thread to walk.
  struct Walking {
    std::atomic<std::thread::id> &thread;
    explicit Walking(std::atomic<std::thread::id> &t) : thread(t) {
      thread.store(std::this_thread::get_id());
    }
    ~Walking() { thread.store(std::thread::id()); }
  } walking_now(walking);
  return walk_scopes(root, mask);
}

void init_content_scope(nb::module_ &m) {
  nb::enum_<content_scope_kind>(m, "_ContentScopeKind", nb::is_flag(), nb::is_arithmetic())
      .value("page", scope_page)
      .value("form", scope_form)
      .value("appearance", scope_appearance)
      .value("pattern", scope_pattern)
      .value("glyph", scope_glyph)
      .value("softmask", scope_softmask);

  nb::class_<ContentScopeWalk>(m, "_ContentScopeWalk")
      .def(nb::init<>())
      .def(
          "walk",
          [](ContentScopeWalk &walker, QPDFPageObjectHelper &page, IndexArg<uint32_t> kinds) {
            // Declared outside the block so that the scopes outlive the guard, which covers the
            // walk but not the conversion to Python. Each becomes a tuple of kind, scope and
            // resources, with None where there are no resources.
            std::vector<ContentScope> found;
            {
              OwnerGuard guard(own, page);
              found = walker.walk(page.getObjectHandle(), kinds);
            }
            nb::list out;
            for (const ContentScope &s : found) {
              nb::object res =
                  s.resources.isInitialized() ? handle_to_python(s.resources) : nb::none();
              out.append(nb::make_tuple(nb::cast(s.kind), handle_to_python(s.scope), res));
            }
            return out;
          },
          nb::arg("page"), nb::arg("kinds"));
}
