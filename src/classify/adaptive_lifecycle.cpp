// Classify members (classify.h): the adaptive classifier's life cycle.
// The adaptive classifier's life cycle: loading the static data, making,
// backing up, switching, resetting and saving the adapted templates, and
// the per-pass set-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "adapted_templates.h"
#include "classify.h"
#include "errcode.h"
#include "feature_extraction.h"
#include "file_gate.h"
#include "serialis.h"
#include "shape_classifier.h"
#include "shape_table.h"
#include "tprintf.h"
#include "zorvdatamanager.h"

namespace zorvangel {

namespace {

// The adapted-templates file is the text base name with this suffix.
const char kAdaptedTemplatesSuffix[] = ".a";

// A required component is missing: reported as the assertion it stands
// for, but the engine's initialisation fails instead of the process.
void ReportMissing(const char *text) {
  // __FILE__ and __LINE__ expand here, so each report names this place; the text argument is what
  // tells one missing component from another.
  ASSERT_FAILED.error(text, LOG_CONTINUE, "in file %s, line %d", __FILE__, __LINE__);
}

} // namespace

// Loads the parts in turn and stops at the first failure, leaving earlier parts in place;
// InitAdaptiveClassifier drops them by calling EndAdaptiveClassifier. Templates, cutoffs and
// normalisation prototypes are required, while the shape table is optional.
bool Classify::LoadStaticData(ZorvdataManager *mgr) {
  TFile fp;
  if (!mgr->GetComponent(ZORV_INTTEMP, &fp)) {
    ReportMissing("mgr->GetComponent(ZORVDATA_INTTEMP, &fp)");
    return false;
  }
  // Called before the old templates are replaced, the same order EndAdaptiveClassifier keeps.
  ForgetStaticResults();
  StaticTemplates.reset(ReadIntTemplates(&fp));
  if (StaticTemplates == nullptr) {
    return false;
  }
  if (mgr->GetComponent(ZORV_SHAPETABLE, &fp)) {
    static_shape_table_ = std::make_unique<ShapeTable>(unicharset);
    // A table that fails to load is treated as absent and loading goes on. StaticDataConsistent
    // then reads the font set entries as font ids instead of shape ids, and may still refuse the
    // data.
    if (!static_shape_table_->DeSerialize(&fp)) {
      tprintf("Error loading shape table!\n");
      static_shape_table_.reset();
    }
  }
  if (!mgr->GetComponent(ZORV_PFFMTABLE, &fp)) {
    ReportMissing("mgr->GetComponent(ZORVDATA_PFFMTABLE, &fp)");
    return false;
  }
  if (!ReadNewCutoffs(&fp, CharNormCutoffTable)) {
    return false;
  }
  if (!mgr->GetComponent(ZORV_NORMPROTO, &fp)) {
    ReportMissing("mgr->GetComponent(ZORVDATA_NORMPROTO, &fp)");
    return false;
  }
  NormPrototypes.reset(ReadNormProtos(&fp));
  if (NormPrototypes == nullptr) {
    return false;
  }
  // The check compares the parts with one another, so it has to wait until all of them are loaded.
  if (!StaticDataConsistent()) {
    return false;
  }
  // Made last, so it exists only for data that passed the check. DoAdaptiveMatch returns without
  // any match while it is null.
  static_shape_classifier_ = std::make_unique<ZorvClassifier>(false, this);
  return true;
}

// The matchers index the character set, the font sets, the shapes and the
// cutoffs by what the templates say; language data whose parts disagree
// would stop recognition half-way, so it is refused here.
bool Classify::StaticDataConsistent() {
  int num_chars = static_cast<int>(unicharset.size());
  // Fewer classes than characters is accepted, more is not: 112 classes for a set of 110
  // characters would leave ids 110 and 111 without a character.
  if (StaticTemplates->NumClasses > static_cast<uint32_t>(num_chars)) {
    tprintf("Inconsistent classifier data: %u template classes for %d characters\n",
            StaticTemplates->NumClasses, num_chars);
    return false;
  }
  // The cutoffs per shape are checked only when there is a shape table; without one their number
  // does not matter here.
  if (static_shape_table_ != nullptr &&
      shape_cutoffs_.size() < static_cast<size_t>(StaticTemplates->NumClasses)) {
    tprintf("Inconsistent classifier data: %zu shape cutoffs for %u classes\n",
            shape_cutoffs_.size(), StaticTemplates->NumClasses);
    return false;
  }
  if (static_shape_table_ != nullptr) {
    for (int s = 0; s < static_shape_table_->NumShapes(); ++s) {
      const Shape &shape = static_shape_table_->GetShape(s);
      for (int c = 0; c < shape.size(); ++c) {
        if (!unicharset.contains_unichar_id(shape[c].unichar_id)) {
          tprintf("Inconsistent classifier data: shape %d names character %d\n", s,
                  shape[c].unichar_id);
          return false;
        }
      }
    }
  }
  for (uint32_t c = 0; c < StaticTemplates->NumClasses; ++c) {
    const INT_CLASS_STRUCT *int_class = StaticTemplates->Class[c];
    // An empty slot or a negative font set id gives nothing to look up, so the class passes
    // unchecked.
    if (int_class == nullptr || int_class->font_set_id < 0) {
      continue;
    }
    // The set needs an entry for each configuration: 5 configurations with a set of 4 are refused,
    // a set of 6 is accepted. The index test comes first because the second test reads the table
    // with it.
    if (int_class->font_set_id >= fontset_table_.size() ||
        fontset_table_[int_class->font_set_id].size() < int_class->NumConfigs) {
      tprintf("Inconsistent classifier data: class %u has %d configurations but font set %d\n", c,
              int_class->NumConfigs, int_class->font_set_id);
      return false;
    }
    for (int id : fontset_table_[int_class->font_set_id]) {
      // The same number means a shape when there is a shape table and a font when there is none,
      // so the upper limit changes with it.
      bool known = static_shape_table_ != nullptr ? id >= 0 && id < static_shape_table_->NumShapes()
                                                  : id >= 0 && id < font_table_.size();
      if (!known) {
        tprintf("Inconsistent classifier data: font set %d names %s %d\n", int_class->font_set_id,
                static_shape_table_ != nullptr ? "shape" : "font", id);
        return false;
      }
    }
  }
  return true;
}

bool Classify::InitAdaptiveClassifier(ZorvdataManager *mgr) {
  // ProtoMaskAll doubles as the sign that an earlier set-up is still in force. Ending that one
  // first also saves its adapted templates if the option asks for it.
  if (ProtoMaskAll != nullptr) {
    EndAdaptiveClassifier();
  }
  // With no data path or no manager the static data is skipped and set-up still succeeds, with
  // masks and adapted templates only.
  if (!data_path_prefix.empty() && mgr != nullptr && !LoadStaticData(mgr)) {
    // Whatever was read is dropped: the object is left as ended.
    EndAdaptiveClassifier();
    return false;
  }
  InitIntegerFX();
  ProtoMaskAll = std::make_unique<uint32_t[]>(kProtoMaskWords);
  ConfigMaskAll = std::make_unique<uint32_t[]>(kConfigMaskWords);
  ConfigMaskNone = std::make_unique<uint32_t[]>(kConfigMaskWords);
  ProtoMaskScratch = std::make_unique<uint32_t[]>(kProtoMaskWords);
  // Each prototype or configuration is one bit, so a word of ~0u enables 32 of them at once.
  for (int i = 0; i < kProtoMaskWords; ++i) {
    ProtoMaskAll[i] = ~0u;
    ProtoMaskScratch[i] = 0;
  }
  for (int i = 0; i < kConfigMaskWords; ++i) {
    ConfigMaskAll[i] = ~0u;
    ConfigMaskNone[i] = 0;
  }
  // Baseline cutoffs start at zero and are raised below only for classes that come with
  // pre-adapted templates.
  memset(BaselineCutoffTable, 0, sizeof(BaselineCutoffTable));
  // Cleared first so that the null test further down means that nothing was read, not that older
  // templates are still there.
  AdaptedTemplates.reset();
  if (classify_use_pre_adapted_templates) {
    std::string filename = image_file + kAdaptedTemplatesSuffix;
    TFile fp;
    if (fp.Open(filename.c_str(), nullptr)) {
      tprintf("\nReading pre-adapted templates from %s ...\n", filename.c_str());
      fflush(stdout);
      AdaptedTemplates.reset(ReadAdaptedTemplates(&fp));
      if (AdaptedTemplates == nullptr) {
        // A refused file is treated as a missing one.
        tprintf("Refused the pre-adapted templates of %s; starting empty\n", filename.c_str());
      } else {
        tprintf("\n");
        PrintAdaptedTemplates(stdout, AdaptedTemplates.get());
        for (uint32_t i = 0; i < AdaptedTemplates->IntTemplates->NumClasses; ++i) {
          BaselineCutoffTable[i] = CharNormCutoffTable[i];
        }
      }
    }
  }
  // Reached with null when the option is off, the file does not open or its content is refused.
  // After this point AdaptedTemplates is set, which AdaptiveClassifier asserts.
  if (AdaptedTemplates == nullptr) {
    AdaptedTemplates = std::make_unique<ADAPT_TEMPLATES_STRUCT>(unicharset);
  }
  return true;
}

// Resetting ProtoMaskAll also clears the sign of a finished set-up that InitAdaptiveClassifier and
// EndAdaptiveClassifier test.
void Classify::FreeMasks() {
  ProtoMaskAll.reset();
  ConfigMaskAll.reset();
  ConfigMaskNone.reset();
  ProtoMaskScratch.reset();
}

namespace {

// Writes the coded templates to filename through the run's gate. A file
// that cannot be opened is reported; one cut short fails the run.
void SaveAdaptedTemplates(const std::string &filename, const std::string &coded) {
  std::string name;
  if (!GateMayWrite(filename, "classify_save_adapted_templates", &name)) {
    return; // Refused: the gate has said why.
  }
  // The file is opened under the name the gate filled in, while the messages keep the name that
  // was asked for.
  FILE *file = fopen(name.c_str(), "wb");
  if (file == nullptr) {
    tprintf("Unable to save adapted templates to %s!\n", filename.c_str());
    return;
  }
  tprintf("\nSaving adapted templates to %s ...", filename.c_str());
  fflush(stdout);
  // The flush pushes buffered bytes out now, so a full disk shows up here and not only at closing.
  const bool lost = fwrite(coded.data(), 1, coded.size(), file) != coded.size() ||
                    fflush(file) != 0 || ferror(file) != 0;
  tprintf("\n");
  // fclose stands first in the condition so that the file is closed even when the write has
  // already failed.
  if (fclose(file) != 0 || lost) {
    tprintf("Unable to save adapted templates to %s!\n", filename.c_str());
    GateFail();
  }
}

} // namespace

// Saves the adapted templates if asked to, then releases everything. A second call finds
// AdaptedTemplates null and so writes nothing again.
void Classify::EndAdaptiveClassifier() {
  if (AdaptedTemplates != nullptr) {
    if (classify_save_adapted_templates) {
      const std::string filename = image_file + kAdaptedTemplatesSuffix;
      char *bytes = nullptr;
      size_t size = 0;
      // The templates are coded into memory first, because a deferred write happens after they
      // have been freed.
      FILE *memory = open_memstream(&bytes, &size);
      if (memory == nullptr) {
        tprintf("Unable to save adapted templates to %s!\n", filename.c_str());
        GateFail();
      } else {
        WriteAdaptedTemplates(memory, AdaptedTemplates.get());
        // The error state has to be read before fclose, which ends the stream; bytes and size are
        // final only after it.
        const bool coded_whole = ferror(memory) == 0;
        fclose(memory);
        // The length is passed because the coded data is binary and may contain zero bytes. The
        // buffer belongs to the caller and is released with free.
        std::string coded(bytes, size);
        free(bytes);
        // Without a gate, or with one already open, the file is written at once. A deferred write
        // holds its own copies of the name and the bytes, so it does not depend on this object.
        FileGate *gate = RunFileGate();
        if (!coded_whole) {
          tprintf("Unable to save adapted templates to %s!\n", filename.c_str());
          GateFail();
        } else if (gate != nullptr && !gate->is_open()) {
          // The engine ends before the run read its input (a listing, a
          // failed start): the templates are written once the files the
          // command line names are known.
          gate->Defer("classify_save_adapted_templates " + filename,
                      [filename, coded] { SaveAdaptedTemplates(filename, coded); });
        } else {
          SaveAdaptedTemplates(filename, coded);
        }
      }
    }
    AdaptedTemplates.reset();
  }
  BackupTemplates.reset();
  ForgetStaticResults();
  StaticTemplates.reset();
  getDict().EndDangerousAmbigs();
  FreeNormProtos();
  if (ProtoMaskAll != nullptr) {
    FreeMasks();
  }
  static_shape_table_.reset();
  static_shape_classifier_.reset();
}

// Starts over with empty templates and drops the backup too, so a later switch cannot bring back
// what was learned before the reset.
void Classify::ResetAdaptiveClassifierInternal() {
  if (classify_learning_debug_level > 0) {
    tprintf("Resetting adaptive classifier (NumAdaptationsFailed=%d)\n", NumAdaptationsFailed);
  }
  AdaptedTemplates = std::make_unique<ADAPT_TEMPLATES_STRUCT>(unicharset);
  BackupTemplates.reset();
  NumAdaptationsFailed = 0;
}

void Classify::SwitchAdaptiveClassifier() {
  if (BackupTemplates == nullptr) {
    ResetAdaptiveClassifierInternal();
    return;
  }
  if (classify_learning_debug_level > 0) {
    tprintf("Switch to backup adaptive classifier (NumAdaptationsFailed=%d)\n",
            NumAdaptationsFailed);
  }
  // The move leaves BackupTemplates null, so a second switch without a new backup falls into the
  // reset above.
  AdaptedTemplates = std::move(BackupTemplates);
  NumAdaptationsFailed = 0;
}

// The backup starts empty and replaces any earlier one; AdaptedTemplates stays in use until the
// switch.
void Classify::StartBackupAdaptiveClassifier() {
  BackupTemplates = std::make_unique<ADAPT_TEMPLATES_STRUCT>(unicharset);
}

void Classify::SetupPass1() {
  LearningEnabled = classify_enable_learning;
  getDict().SetupStopperPass1();
}

// Learning is off in this pass whatever classify_enable_learning says, and stays off until
// SetupPass1 reads the option again.
void Classify::SetupPass2() {
  LearningEnabled = false;
  getDict().SetupStopperPass2();
}

void Classify::SetAdaptiveThreshold(float threshold) {
  if (static_cast<double>(threshold) == matcher_good_threshold) {
    classify_adapt_proto_threshold.set_value(229);
    classify_adapt_feature_threshold.set_value(229);
    return;
  }
  // Maps a threshold of 0 to 1 onto 255 down to 0, so a stricter threshold gives a higher value:
  // 0.25 gives 191.25, cut to 191. Values outside the range are held at 0 or 255 before the cast.
  float scaled = (1.0f - threshold) * 255.0f;
  int value;
  if (scaled <= 0.0f) {
    value = 0;
  } else if (scaled >= 255.0f) {
    value = 255;
  } else {
    value = static_cast<int>(scaled);
  }
  classify_adapt_proto_threshold.set_value(value);
  classify_adapt_feature_threshold.set_value(value);
}

} // namespace zorvangel
