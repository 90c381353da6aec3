// ShapeClassifier: a classifier of one character sample that answers with
// shapes or with character ids, and ZorvClassifier, the one the program
// uses: an adapter over the classifier's static templates.
#ifndef ZORVANGEL_CLASSIFY_SHAPE_CLASSIFIER_H_
#define ZORVANGEL_CLASSIFY_SHAPE_CLASSIFIER_H_

#include <vector>

#include "image.h"
#include "shapes.h"

namespace zorvangel {

class Classify;
class ScrollView;
class ShapeTable;
class TrainingSample;
class UNICHARSET;

class ShapeClassifier {
 public:
  virtual ~ShapeClassifier() = default;

  // Character answers for the sample; returns their number. By default the
  // shape answers of ClassifySample expanded through the shape table.
  virtual int UnicharClassifySample(const TrainingSample &sample, Image page_pix, int debug,
                                    int keep_this, std::vector<UnicharRating> *results);
  // Shape answers; returns how many are valid. An implementation overrides
  // this or UnicharClassifySample: the default is an assertion failure.
  virtual int ClassifySample(const TrainingSample &sample, Image page_pix, int debug, int keep_this,
                             std::vector<ShapeRating> *results);
  // The first answered shape holding unichar_id (copied into result when
  // given), or -1.
  virtual int BestShapeForUnichar(const TrainingSample &sample, Image page_pix, int unichar_id,
                                  ShapeRating *result);
  virtual const ShapeTable *GetShapeTable() const = 0;
  virtual const UNICHARSET &GetUnicharset() const;
  // A display hook; there is no display, so it returns index.
  virtual int DisplayClassifyAs(const TrainingSample &sample, Image page_pix, int unichar_id,
                                int index, std::vector<ScrollView *> &windows);
  virtual void UnicharPrintResults(const char *context,
                                   const std::vector<UnicharRating> &results) const;
  virtual void PrintResults(const char *context, const std::vector<ShapeRating> &results) const;

  // Keeps the answers that add a character id no earlier answer named.
  void FilterDuplicateUnichars(std::vector<ShapeRating> *results) const;
};

// Classifies with the static templates of a Classify, which owns it.
class ZorvClassifier : public ShapeClassifier {
 public:
  ZorvClassifier(bool pruner_only, Classify *classify)
      : pruner_only_(pruner_only), classify_(classify) {}
  ~ZorvClassifier() override = default;

  int UnicharClassifySample(const TrainingSample &sample, Image page_pix, int debug, int keep_this,
                            std::vector<UnicharRating> *results) override;
  const ShapeTable *GetShapeTable() const override;
  const UNICHARSET &GetUnicharset() const override;
  int DisplayClassifyAs(const TrainingSample &sample, Image page_pix, int unichar_id, int index,
                        std::vector<ScrollView *> &windows) override;

 private:
  bool pruner_only_;
  Classify *classify_;
};

} // namespace zorvangel

#endif // ZORVANGEL_CLASSIFY_SHAPE_CLASSIFIER_H_
