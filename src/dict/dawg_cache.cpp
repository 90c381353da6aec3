/*
 * Turns a component of a container into a dawg for the cache. GetSquishedDawg builds the cache key
 * and passes a loader along; the loader opens the component, takes kind and permuter from its
 * type, then reads the records, giving up with null at the first step that fails.
 */
#include "dawg_cache.h"

#include <memory>

#include "choices.h"
#include "serialis.h"

namespace zorvangel {

Dawg *DawgCache::GetSquishedDawg(const std::string &lang, ZorvdataType component, int debug_level,
                                 ZorvdataManager *container) {
  // lang and debug_level are not part of the key, so a dawg found in the cache keeps the values it
  // was first loaded with.
  std::string key = container->GetDataFileName() + kZorvdataFileSuffixes[component];
  return dawgs_.Get(key, [&]() -> Dawg * {
    DawgLoader loader(lang, container, component, debug_level);
    return loader.Load();
  });
}

SquishedDawg *DawgLoader::Load() {
  TFile file;
  if (!container_->GetComponent(component_, &file)) {
    return nullptr;
  }
  DawgKind kind;
  PermuterType permuter;
  switch (component_) {
    case ZORV_PUNC_DAWG:
    case ZORV_LSTM_PUNC_DAWG:
      kind = DAWG_KIND_PUNCTUATION;
      permuter = PERM_PUNCTUATION;
      break;
    case ZORV_WORD_DAWG:
    case ZORV_LSTM_WORD_DAWG:
    case ZORV_UNAMBIG_DAWG:
      kind = DAWG_KIND_WORD;
      permuter = PERM_SYSTEM_DICT;
      break;
    case ZORV_NUMBER_DAWG:
    case ZORV_LSTM_NUMBER_DAWG:
      kind = DAWG_KIND_NUMBER;
      permuter = PERM_NUMBER;
      break;
    case ZORV_FREQ_DAWG:
      kind = DAWG_KIND_WORD;
      permuter = PERM_FREQ_DICT;
      break;
    case ZORV_BIGRAM_DAWG:
      kind = DAWG_KIND_WORD;
      permuter = PERM_COMPOUND;
      break;
    default:
      return nullptr;
  }
  auto dawg = std::make_unique<SquishedDawg>(kind, lang_, permuter, debug_level_);
  if (!dawg->read_squished_dawg(&file)) {
    return nullptr;
  }
  dawg->set_root_edge_count();
  return dawg.release();
}

} // namespace zorvangel
