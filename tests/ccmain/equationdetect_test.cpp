// The equation detector on partitions built in memory: the type rule of a
// blob, stacked blobs, seeds, inline tests, expansion, satellites, merging,
// and the driver without its language.
#include "equationdetect.h"

#include <gtest/gtest.h>

#include <allheaders.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../ccstruct/outline_builder.h"
#include "../textord/layout/partition_grid_fixture.h"
#include "colpartition.h"
#include "colpartitiongrid.h"
#include "colpartitionset.h"
#include "scoped_temp_dir.h"

namespace zorvangel {
namespace {

// Builds small pages of column partitions in memory and runs single steps of EquationDetect on
// them, with boxes placed just inside and just outside each limit. The EquationPage fixture owns
// the blobs, grid, column set and main engine, and gives the detector pointers to them; TypeRule
// adds characters and fonts. A test places lines with AddPart, sets by hand the seeds or blob
// types that an earlier step would have left, runs one step, then reads the types, seeds and grid.
// Steps may delete partitions, so loops empty the grid with TearDown before each case.
constexpr int kPageWidth = 2000;
constexpr int kPageHeight = 1000;

// Reaches the page state that FindEquationParts sets, so that each step
// can run on a grid built in memory.
class TestDetector : public EquationDetect {
 public:
  // The null language name makes the detector look for "equ", as the warning checked in the first
  // test shows.
  explicit TestDetector(const char *dir) : EquationDetect(dir, nullptr) {}
  // Only the pointers are stored, so the grid and the column array must stay alive and in place
  // while steps run.
  void SetPage(ColPartitionGrid *grid, ColPartitionSet **columns, int resolution) {
    part_grid_ = grid;
    best_columns_ = columns;
    resolution_ = resolution;
  }
  // Returned by reference so that tests can plant seeds as well as read them. An entry becomes
  // null once its partition has been absorbed by another seed.
  std::vector<ColPartition *> &seeds() { return cp_seeds_; }
};

// A detector over an empty folder (so without its language), a main engine
// at 300 dpi with a blank binary page, and a partition grid with one column
// across the page.
class EquationPage : public testing::Test {
 protected:
  EquationPage() : grid_(10, ICOORD(0, 0), ICOORD(kPageWidth, kPageHeight)) {}

  // The detector is built under capture because its warning about the missing language is printed
  // in the constructor; the text is kept for the first test. The resolution of 300 is what turns
  // the detector's limits, given as fractions of an inch, into the pixel distances used throughout
  // the tests.
  void SetUp() override {
    testing::internal::CaptureStderr();
    detector_ = std::make_unique<TestDetector>(dir_.str().c_str());
    construct_messages_ = testing::internal::GetCapturedStderr();
    lang_.set_source_resolution(300);
    *lang_.pix_binary_address() = pixCreate(kPageWidth, kPageHeight, 1);
    detector_->SetLangZorvangel(&lang_);
    ColPartition *column =
        ColPartition::MakeLinePartition(BRT_TEXT, ICOORD(0, 1), 0, 0, kPageWidth, kPageHeight);
    // Accepts every width, so no column is judged bad because of its size.
    column->SetColumnGoodness([](int) { return true; });
    column_set_ = std::make_unique<ColPartitionSet>(column);
    // Each grid row points to the same set. The vector owns nothing; column_set_ frees the one
    // object.
    columns_.assign(grid_.gridheight(), column_set_.get());
    detector_->SetPage(&grid_, columns_.data(), 300);
  }

  // Also called in the middle of tests to empty the page between cases. It walks a copy of the
  // list, because removal changes the grid, and takes each partition out before deleting it. Blobs
  // stay in blobs_, and the detector's seed list is not touched, so a test that leaves seeds
  // behind must replace or clear them before the next step reads them.
  void TearDown() override {
    std::vector<ColPartition *> parts = Parts();
    for (ColPartition *part : parts) {
      grid_.RemoveBBox(part);
      delete part;
    }
  }

  // A partition of the box, of blobs count blobs side by side across it,
  // in the grid.
  ColPartition *AddPart(const TBOX &box, PolyBlockType type, int count = 1,
                        BlobRegionType blob_type = BRT_TEXT) {
    auto *part = new ColPartition(blob_type, ICOORD(0, 1));
    // Blobs stand 2 pixels apart and the last one takes up the remainder. For a box from 405 to
    // 1500 with 12 blobs the step is 1095 / 12 = 91: the first blob spans 405 to 494, the last
    // 1406 to 1500. The lower bounds of 1 keep blobs from having no width in a very narrow box.
    int step = std::max(1, box.width() / count);
    for (int i = 0; i < count; ++i) {
      int left = box.left() + i * step;
      int right = i + 1 == count ? box.right() : std::max(left + 1, left + step - 2);
      part->AddBox(AddBlob(TBOX(left, box.bottom(), right, box.top())));
    }
    part->set_type(type);
    // The grid files a partition by its bounding box, so the limits have to be final before the
    // insertion.
    part->ComputeLimits();
    grid_.InsertBBox(true, true, part);
    return part;
  }

  // With outline, the blob has a rectangle outline of its box to classify.
  BLOBNBOX *AddBlob(const TBOX &box, BlobSpecialTextType spt = BSTT_NONE, bool outline = false) {
    BLOBNBOX *blob;
    if (outline) {
      blob = new BLOBNBOX(MakeRectBlob(box.left(), box.bottom(), box.right(), box.top()));
      // The rectangle made here has no other owner, so the blob is told to free it.
      blob->set_owns_cblob(true);
    } else {
      blob = new BLOBNBOX;
    }
    blob->set_bounding_box(box);
    blob->set_spt_type(spt);
    BLOBNBOX_IT it(&blobs_);
    it.add_to_end(blob);
    return blob;
  }

  std::vector<ColPartition *> Parts() { return testing_grid::PartsOf(&grid_); }

  ScopedTempDir dir_;
  // Blobs outlive the partitions that list them.
  BLOBNBOX_LIST blobs_;
  // Declared before detector_, so it is destroyed after the detector that was given its address.
  Zorvangel lang_;
  ColPartitionGrid grid_;
  std::unique_ptr<ColPartitionSet> column_set_;
  std::vector<ColPartitionSet *> columns_;
  std::unique_ptr<TestDetector> detector_;
  std::string construct_messages_;
};

TEST_F(EquationPage, MissingLanguageWarnsAndLeavesThePageAlone) {
  EXPECT_FALSE(detector_->equ_loaded());
  EXPECT_NE(construct_messages_.find("Warning: equation region detection requested, but equ "
                                     "failed to load from " +
                                     dir_.str()),
            std::string::npos)
      << construct_messages_;
  ColPartition *part = AddPart(TBOX(100, 100, 400, 130), PBT_FLOWING_TEXT, 12);
  BLOBNBOX_C_IT it(part->boxes());
  // A mark other than the one AddBlob sets, so that a run which reset or retyped the blobs would
  // show.
  it.data()->set_spt_type(BSTT_SKIP);
  testing::internal::CaptureStderr();
  EXPECT_EQ(detector_->FindEquationParts(&grid_, columns_.data()), -1);
  // The missing language is reported once, at construction, and not again for each page.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Nothing was typed, merged or counted.
  EXPECT_EQ(it.data()->spt_type(), BSTT_SKIP);
  EXPECT_EQ(part->type(), PBT_FLOWING_TEXT);
  EXPECT_EQ(detector_->page_count(), 0);
}

TEST_F(EquationPage, DriverRefusesMissingArguments) {
  testing::internal::CaptureStderr();
  TestDetector bare(dir_.str().c_str());
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  // The grid and columns are null here too, yet the message is about the engine, so that check
  // comes first. The fixture's detector has an engine and so gets as far as the check of its
  // arguments, which in turn precedes the silent return for the missing language.
  EXPECT_EQ(bare.FindEquationParts(nullptr, nullptr), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: lang_zorvangel_ is nullptr!\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(detector_->FindEquationParts(nullptr, columns_.data()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "part_grid/best_columns is nullptr!!\n");
  EXPECT_EQ(detector_->page_count(), 0);
}

TEST_F(EquationPage, LabelSpecialTextResetsMainAndLargeBlobsOnly) {
  TO_BLOCK block;
  for (BLOBNBOX_LIST *list : {&block.blobs, &block.large_blobs, &block.noise_blobs}) {
    auto *blob = new BLOBNBOX;
    blob->set_spt_type(BSTT_MATH);
    BLOBNBOX_IT it(list);
    it.add_to_end(blob);
  }
  // Returns 0 although the equation language is not loaded: clearing the marks does not need it.
  // Only a null block gives -1.
  EXPECT_EQ(detector_->LabelSpecialText(&block), 0);
  EXPECT_EQ(BLOBNBOX_IT(&block.blobs).data()->spt_type(), BSTT_NONE);
  EXPECT_EQ(BLOBNBOX_IT(&block.large_blobs).data()->spt_type(), BSTT_NONE);
  EXPECT_EQ(BLOBNBOX_IT(&block.noise_blobs).data()->spt_type(), BSTT_MATH);
  testing::internal::CaptureStderr();
  EXPECT_EQ(detector_->LabelSpecialText(nullptr), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: input to_block is nullptr!\n");
}

TEST_F(EquationPage, DebugFileNames) {
  lang_.image_base_name = "out";
  std::string name;
  detector_->GetOutputTiffName("_seed", name);
  // The page count, still 0, is written with four digits between the image base name and the given
  // suffix.
  EXPECT_EQ(name, "out0000_seed.tif");
}

// The main language's characters: a letter, a digit look-alike, two kinds
// of punctuation and a digit; fonts 0 upright and 1 italic.
class TypeRule : public EquationPage {
 protected:
  void SetUp() override {
    EquationPage::SetUp();
    UNICHARSET &set = lang_.unicharset;
    // Ids follow the order of insertion. The test of exclusions relies on "+" being the fourth, so
    // a character added before it would break that test's premise. The bar gets no property below,
    // so its result as a digit must come from the character itself.
    for (const char *ch : {"a", "|", ",", "+", "7"}) {
      set.unichar_insert(ch);
    }
    set.set_isalpha(set.unichar_to_id("a"), true);
    set.set_ispunctuation(set.unichar_to_id(","), true);
    set.set_ispunctuation(set.unichar_to_id("+"), true);
    set.set_isdigit(set.unichar_to_id("7"), true);
    // Pushed in this order, the index in the table equals the properties value: font 0 has no bits
    // set, font 1 has the italic bit.
    for (uint32_t properties : {0u, 1u}) {
      FontInfo font;
      font.name = new char[2]{'f', '\0'};
      font.properties = properties;
      lang_.get_fontinfo_table().push_back(font);
    }
  }

  static void AddChoice(BLOB_CHOICE_LIST *list, UNICHAR_ID id, float certainty, int font = 0) {
    // The rating is the negated certainty, so both agree on how good the choice is. The one font
    // given with it is the one the type rule sees.
    auto *choice =
        new BLOB_CHOICE(id, -certainty, certainty, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC);
    choice->assign_fonts({ScoredFont(font, 100)});
    BLOB_CHOICE_IT it(list);
    it.add_to_end(choice);
  }

  UNICHAR_ID Id(const char *ch) { return lang_.unicharset.unichar_to_id(ch); }
};

TEST_F(TypeRule, CertaintiesCharacterAndFontDecide) {
  struct Case {
    const char *name;
    bool has_equ;
    float equ;
    bool has_lang;
    float lang;
    const char *ch;
    int font;
    BlobSpecialTextType type;
  };
  // With -2 against -4 the equation language leads by 2 and the blob is math; with -2 against -3.5
  // the lead of 1.5 is too small and the character decides, which for an upright "a" gives no
  // type. Equal certainties likewise leave the decision to the character and font. The comma uses
  // the italic font to show that a character excluded from math still goes on to the font test.
  const Case cases[] = {
      {"equation language far better", true, -2.0f, true, -4.0f, "a", 0, BSTT_MATH},
      {"difference too small", true, -2.0f, true, -3.5f, "a", 0, BSTT_NONE},
      {"both poor", true, -6.0f, true, -7.0f, "a", 0, BSTT_UNCLEAR},
      {"-5 is not below -5", true, -5.0f, true, -5.5f, "a", 0, BSTT_NONE},
      {"no answers", false, 0.0f, false, 0.0f, "a", 0, BSTT_UNCLEAR},
      {"only the equation language", true, -3.0f, false, 0.0f, "a", 0, BSTT_MATH},
      {"italic letter", false, 0.0f, true, -1.0f, "a", 1, BSTT_ITALIC},
      {"upright letter", false, 0.0f, true, -1.0f, "a", 0, BSTT_NONE},
      {"bar looks like a digit", true, -1.0f, true, -1.0f, "|", 0, BSTT_DIGIT},
      {"comma is excluded", true, -1.0f, true, -1.0f, ",", 1, BSTT_ITALIC},
      {"plus is math", true, -1.0f, true, -1.0f, "+", 0, BSTT_MATH},
      {"digit", true, -1.0f, true, -1.0f, "7", 0, BSTT_DIGIT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BLOB_CHOICE_LIST equ;
    BLOB_CHOICE_LIST lang;
    // A missing answer leaves the list empty. Adding a choice with certainty 0 instead would stand
    // for a perfect answer.
    if (c.has_equ) {
      AddChoice(&equ, 0, c.equ);
    }
    if (c.has_lang) {
      AddChoice(&lang, Id(c.ch), c.lang, c.font);
    }
    EXPECT_EQ(detector_->TypeFromChoices(&equ, &lang), c.type);
  }
}

TEST_F(TypeRule, ExclusionsFollowTheCharacterSetAsked) {
  // First a set where the comma has the id that "+" has in the main set.
  UNICHARSET other;
  other.unichar_insert("x");
  other.unichar_insert("y");
  other.unichar_insert("z");
  other.unichar_insert(",");
  other.unichar_insert("+");
  ASSERT_EQ(other.unichar_to_id(","), Id("+"));
  other.set_ispunctuation(other.unichar_to_id(","), true);
  // The order of these calls matters. If the excluded characters were remembered as ids of the
  // first set asked, "+" would then be refused in the main set and its comma would pass as math.
  EXPECT_EQ(detector_->EstimateTypeForUnichar(other, other.unichar_to_id(",")), BSTT_NONE);
  EXPECT_EQ(detector_->EstimateTypeForUnichar(lang_.unicharset, Id("+")), BSTT_MATH);
  EXPECT_EQ(detector_->EstimateTypeForUnichar(lang_.unicharset, Id(",")), BSTT_NONE);
  // An id outside the set has no properties and no text: math.
  EXPECT_EQ(detector_->EstimateTypeForUnichar(lang_.unicharset, 999), BSTT_MATH);
}

TEST_F(EquationPage, BlobsBelowTheHeightThresholdOrWithoutHeightStayOrdinary) {
  // No engine here has an adaptive state, so a classified blob is unclear.
  ColPartition *part = AddPart(TBOX(100, 100, 130, 130), PBT_FLOWING_TEXT, 1);
  // The blob made by AddPart has no outline to classify and would also shift the median height, so
  // it is taken out. The heights left are 10, 20 and 30.
  part->RemoveBox(BLOBNBOX_C_IT(part->boxes()).data());
  BLOBNBOX *short_blob = AddBlob(TBOX(100, 100, 110, 110), BSTT_NONE, true);
  BLOBNBOX *mid_blob = AddBlob(TBOX(120, 100, 130, 120), BSTT_NONE, true);
  BLOBNBOX *tall_blob = AddBlob(TBOX(140, 100, 150, 130), BSTT_NONE, true);
  for (BLOBNBOX *blob : {short_blob, mid_blob, tall_blob}) {
    part->AddBox(blob);
  }
  detector_->IdentifySpecialText();
  // Median 20: threshold 12.
  EXPECT_EQ(short_blob->spt_type(), BSTT_NONE);
  EXPECT_EQ(mid_blob->spt_type(), BSTT_UNCLEAR);
  EXPECT_EQ(tall_blob->spt_type(), BSTT_UNCLEAR);

  BLOBNBOX *flat = AddBlob(TBOX(100, 100, 110, 100), BSTT_MATH);
  // A height of 0 is not below a threshold of 0, so the threshold alone does not explain the
  // result: a blob without height loses its math mark by a rule of its own.
  detector_->IdentifySpecialText(flat, 0);
  EXPECT_EQ(flat->spt_type(), BSTT_NONE);
}

TEST_F(EquationPage, StackedBlobsAreSkipped) {
  struct Case {
    TBOX second;
    bool skipped;
  };
  // Both boxes cover the same rows, so only x decides. The box from 5 to 15 overlaps the first by
  // half and both blobs are marked; the one from 10 to 20 merely touches it and neither is.
  for (const Case &c : {Case{TBOX(5, 0, 15, 10), true}, Case{TBOX(10, 0, 20, 10), false}}) {
    ColPartition part(BRT_TEXT, ICOORD(0, 1));
    BLOBNBOX *first = AddBlob(TBOX(0, 0, 10, 10));
    BLOBNBOX *second = AddBlob(c.second);
    part.AddBox(first);
    part.AddBox(second);
    detector_->IdentifyBlobsToSkip(&part);
    EXPECT_EQ(first->spt_type() == BSTT_SKIP, c.skipped);
    EXPECT_EQ(second->spt_type() == BSTT_SKIP, c.skipped);
  }
}

TEST_F(EquationPage, SeedBlobCountsAndDensities) {
  for (int digits : {2, 3}) {
    ColPartition *part = AddPart(TBOX(100, 100, 400, 130), PBT_FLOWING_TEXT, 12);
    BLOBNBOX_C_IT it(part->boxes());
    // The first three blobs become math and the following ones digits. Three math blobs with two
    // digits are too few, with three digits they are enough.
    for (int i = 0; i < 3 + digits; ++i, it.forward()) {
      it.data()->set_spt_type(i < 3 ? BSTT_MATH : BSTT_DIGIT);
    }
    EXPECT_EQ(detector_->CheckSeedBlobsCount(part), digits == 3) << digits;
  }
  EXPECT_FALSE(detector_->CheckSeedBlobsCount(nullptr));

  ColPartition part(BRT_TEXT, ICOORD(0, 1));
  // Math at exactly the upper limit of 0.25 does not pass by itself, as the second check shows.
  // Italics have to help: 0.3 is enough and 0.2 is not.
  part.SetSpecialBlobsDensity(BSTT_MATH, 0.25f);
  part.SetSpecialBlobsDensity(BSTT_ITALIC, 0.3f);
  EXPECT_TRUE(detector_->CheckSeedDensity(0.25f, 0.1f, &part));
  part.SetSpecialBlobsDensity(BSTT_ITALIC, 0.2f);
  EXPECT_FALSE(detector_->CheckSeedDensity(0.25f, 0.1f, &part));
}

TEST_F(EquationPage, CountAlignmentWithinThreePercentOfAnInch) {
  // 0.03 x 300 = 9.
  const std::vector<int> lefts = {100, 105, 200};
  // The distance must stay strictly below 9. From 103 the first two edges are 3 and 2 away; from
  // 209 the edge at 200 is exactly 9 away and does not count, while from 208 it is 8 away and
  // does.
  EXPECT_EQ(detector_->CountAlignment(lefts, 103), 2);
  EXPECT_EQ(detector_->CountAlignment(lefts, 99), 2);
  EXPECT_EQ(detector_->CountAlignment(lefts, 209), 0);
  EXPECT_EQ(detector_->CountAlignment(lefts, 208), 1);
  EXPECT_EQ(detector_->CountAlignment({}, 100), 0);
}

TEST_F(EquationPage, SplitAtWideGaps) {
  ColPartition part(BRT_TEXT, ICOORD(0, 1));
  for (const TBOX &box : {TBOX(0, 0, 10, 10), TBOX(12, 0, 20, 10), TBOX(60, 0, 70, 10)}) {
    part.AddBox(AddBlob(box));
  }
  part.ComputeLimits();
  // The median of the widths 10, 8 and 10. Against it the gap of 2 after the first blob is narrow
  // and the gap of 40 before the last is wide, so one cut is expected.
  ASSERT_EQ(part.median_width(), 10);
  std::vector<TBOX> pieces;
  detector_->SplitCPHorLite(&part, &pieces);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], TBOX(0, 0, 20, 10));
  EXPECT_EQ(pieces[1], TBOX(60, 0, 70, 10));

  std::vector<ColPartition *> parts;
  // Unlike the variant above, which only reports boxes, this one creates new partitions that the
  // caller must delete. The split partition itself stays whole.
  detector_->SplitCPHor(&part, &parts);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0]->boxes_count(), 2);
  EXPECT_EQ(parts[1]->boxes_count(), 1);
  for (ColPartition *piece : parts) {
    delete piece;
  }
}

TEST_F(EquationPage, LineSpacingFromEightGaps) {
  for (int lines : {9, 8}) {
    SCOPED_TRACE(lines);
    TearDown();
    // Lines 30 tall from the top with gaps 5, 6, 7, 8, 20, 21, 22, 23.
    const int gaps[] = {5, 6, 7, 8, 20, 21, 22, 23};
    int top = 900;
    for (int i = 0; i < lines; ++i) {
      AddPart(TBOX(100, top - 30, 600, top), PBT_FLOWING_TEXT, 10);
      if (i < 8) {
        top -= 30 + gaps[i];
      }
    }
    // Nine lines give the eight gaps needed, eight lines only seven, hence -1. The value 6 fits
    // the mean of the smaller half, (5 + 6 + 7 + 8) / 4 = 6.5 cut to a whole number; the mean of
    // all eight would be 14, so the wide gaps must not count.
    EXPECT_EQ(detector_->EstimateTextPartLineSpacing(), lines == 9 ? 6 : -1);
  }
}

TEST_F(EquationPage, IndentationAndSameLineNeighbours) {
  // A line indented by 200 under a full line.
  ColPartition *full = AddPart(TBOX(100, 500, 1500, 530), PBT_FLOWING_TEXT, 40);
  ColPartition *indented = AddPart(TBOX(300, 460, 1500, 490), PBT_FLOWING_TEXT, 30);
  // The left edge is 300 against 100 on the line above, while both lines end at 1500, so the
  // indentation is on the left only.
  EXPECT_EQ(detector_->IsIndented(indented), EquationDetect::INDENT_LEFT);
  EXPECT_EQ(detector_->IsIndented(full), EquationDetect::INDENT_NONE);
  // A piece of the same line close beside it: no indentation at all.
  AddPart(TBOX(1550, 460, 1700, 490), PBT_FLOWING_TEXT, 5);
  EXPECT_EQ(detector_->IsIndented(indented), EquationDetect::INDENT_NONE);
}

TEST_F(EquationPage, HorizontalInlineTest) {
  struct Case {
    const char *name;
    TBOX seed;
    TBOX neighbour; // Null for none.
    PolyBlockType neighbour_type;
    bool stays;
  };
  // The super box runs from 0 to 2000: margin 150, centre 1000.
  const Case cases[] = {
      {"left seed, wider text beside", TBOX(100, 500, 400, 530), TBOX(450, 500, 1000, 530),
       PBT_FLOWING_TEXT, false},
      {"left seed, narrower text beside", TBOX(100, 500, 400, 530), TBOX(450, 500, 600, 530),
       PBT_FLOWING_TEXT, true},
      {"left seed, wider equation beside", TBOX(100, 500, 400, 530), TBOX(450, 500, 1000, 530),
       PBT_EQUATION, true},
      {"left seed, nothing beside", TBOX(100, 500, 400, 530), TBOX(), PBT_FLOWING_TEXT, false},
      {"right seed, wider text beside", TBOX(1200, 500, 1500, 530), TBOX(500, 500, 1150, 530),
       PBT_FLOWING_TEXT, false},
      {"middle seed is not tested", TBOX(600, 500, 900, 530), TBOX(), PBT_FLOWING_TEXT, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    // These two small partitions at the far edges fix the super box at 0 to 2000, whatever the
    // case adds between them.
    AddPart(TBOX(0, 100, 10, 110), PBT_FLOWING_TEXT);
    AddPart(TBOX(1990, 100, 2000, 110), PBT_FLOWING_TEXT);
    ColPartition *seed = AddPart(c.seed, PBT_EQUATION, 10);
    if (!c.neighbour.null_box()) {
      AddPart(c.neighbour, c.neighbour_type, 10);
    }
    // Must follow the last AddPart of the case, since the margin and centre are taken from this
    // box.
    detector_->ComputeCPsSuperBBox();
    ASSERT_EQ(*detector_->cps_super_bbox(), TBOX(0, 100, 2000, 530));
    detector_->seeds() = {seed};
    detector_->IdentifyInlinePartsHorizontal();
    // A seed found to be inline is both retyped and dropped from the list, so the two checks
    // belong together.
    EXPECT_EQ(detector_->seeds().size(), c.stays ? 1u : 0u);
    EXPECT_EQ(seed->type(), c.stays ? PBT_EQUATION : PBT_INLINE_EQUATION);
  }
}

TEST_F(EquationPage, VerticalInlineTestUsesTheLineSpacing) {
  struct Case {
    int spacing;
    int gap;
    bool inline_part;
  };
  // Without a spacing the limit is 0.05 x 300 = 15; with 20 it is 26.
  const Case cases[] = {{-1, 15, true}, {-1, 16, false}, {20, 26, true}, {20, 27, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << " gap " << c.gap);
    TearDown();
    ColPartition *seed = AddPart(TBOX(300, 500, 700, 530), PBT_EQUATION, 10);
    // With true as first argument the text above the seed is examined: the seed ends at 530 and
    // this line starts the gap higher, covering the seed's whole width.
    AddPart(TBOX(100, 530 + c.gap, 900, 560 + c.gap), PBT_FLOWING_TEXT, 30);
    detector_->seeds() = {seed};
    detector_->IdentifyInlinePartsVertical(true, c.spacing);
    EXPECT_EQ(seed->type() == PBT_INLINE_EQUATION, c.inline_part);
    EXPECT_EQ(detector_->seeds().empty(), c.inline_part);
  }
}

TEST_F(EquationPage, ExpansionTakesCloseEquationPieces) {
  // Gap limit 0.2 x 300 = 60. A piece whose y-overlap fraction is 3/5 falls
  // just short of the float 0.6.
  struct Case {
    const char *name;
    TBOX piece;
    BlobRegionType seed_blob_type;
    bool taken;
  };
  // The pieces beside the seed start 20 or 70 to the right of its edge at 700, on either side of
  // the limit of 60. The piece below is 40 away. A seed of vertical text takes nothing, even a
  // piece that a normal seed would absorb.
  const Case cases[] = {
      {"beside and level", TBOX(720, 500, 800, 550), BRT_TEXT, true},
      {"three fifths", TBOX(720, 520, 800, 570), BRT_TEXT, false},
      {"too far", TBOX(770, 500, 850, 550), BRT_TEXT, false},
      {"below", TBOX(300, 420, 700, 460), BRT_TEXT, true},
      {"vertical text seed", TBOX(720, 500, 800, 550), BRT_VERT_TEXT, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    AddPart(TBOX(0, 100, 2000, 110), PBT_FLOWING_TEXT);
    ColPartition *seed = AddPart(TBOX(300, 500, 700, 550), PBT_EQUATION, 10, c.seed_blob_type);
    ColPartition *piece = AddPart(c.piece, PBT_EQUATION, 3);
    detector_->ComputeCPsSuperBBox();
    // The piece is listed as a seed as well, so that the clearing of its entry can be checked. A
    // stale entry would point to a deleted partition.
    detector_->seeds() = {seed, piece};
    EXPECT_EQ(detector_->ExpandSeed(seed), c.taken);
    if (c.taken) {
      // The piece was absorbed and its seed entry cleared.
      EXPECT_EQ(detector_->seeds()[1], nullptr);
      EXPECT_EQ(seed->boxes_count(), 13);
      // A seed that has grown is not in the grid at this point, because its box has changed.
      // Without this call the count below would be short and TearDown would not free it.
      detector_->InsertPartAfterAbsorb(seed);
    }
    EXPECT_EQ(Parts().size(), c.taken ? 2u : 3u);
  }
}

TEST_F(EquationPage, DownwardExpansionIsBlockedByTextBetween) {
  for (bool blocker_between : {true, false}) {
    SCOPED_TRACE(blocker_between);
    TearDown();
    ColPartition *seed = AddPart(TBOX(300, 500, 700, 550), PBT_EQUATION, 10);
    AddPart(TBOX(300, 440, 700, 480), PBT_EQUATION, 5);
    // Wide text, no small neighbour: it blocks only when it lies above the
    // candidate.
    if (blocker_between) {
      AddPart(TBOX(100, 485, 1800, 495), PBT_FLOWING_TEXT, 40);
    } else {
      AddPart(TBOX(100, 445, 1800, 470), PBT_FLOWING_TEXT, 40);
    }
    detector_->ComputeCPsSuperBBox();
    std::vector<ColPartition *> found;
    // True searches below the seed. The candidate ends at 480, so the blocker at 485 to 495 lies
    // between it and the seed at 500, while the other text lies level with the candidate.
    detector_->ExpandSeedVertical(true, seed, &found);
    EXPECT_EQ(found.size(), blocker_between ? 0u : 1u);
    // Absorbing deletes the part and grows the seed: both leave the grid
    // first, and the seed goes back with its new box.
    grid_.RemoveBBox(seed);
    for (ColPartition *part : found) {
      grid_.RemoveBBox(part);
      seed->Absorb(part, WidthCallback());
    }
    grid_.InsertBBox(true, true, seed);
  }
}

TEST_F(EquationPage, SmallLineUnderAnEquationJoinsIt) {
  // Text lines 20, 30 and 40 tall: median 30, so the 40 line is not tried.
  ColPartition *equation = AddPart(TBOX(200, 600, 900, 700), PBT_EQUATION, 10);
  ColPartition *small = AddPart(TBOX(300, 570, 800, 590), PBT_FLOWING_TEXT, 10);
  AddPart(TBOX(100, 200, 1800, 230), PBT_FLOWING_TEXT, 40);
  AddPart(TBOX(100, 100, 1800, 140), PBT_FLOWING_TEXT, 40);
  detector_->ProcessMathBlockSatelliteParts();
  EXPECT_EQ(small->type(), PBT_EQUATION);
  // The line is the partition that survives: it takes over the 10 blobs of the equation and its
  // type.
  EXPECT_EQ(small->boxes_count(), 20);
  std::vector<ColPartition *> parts = Parts();
  EXPECT_EQ(parts.size(), 3u);
  // The equation has been deleted by the merge, so its old pointer may be compared but not
  // followed.
  EXPECT_EQ(std::count(parts.begin(), parts.end(), equation), 0);
}

TEST_F(EquationPage, LineWithoutNeighboursIsNoSatellite) {
  ColPartition *line = AddPart(TBOX(300, 570, 800, 590), PBT_FLOWING_TEXT, 10);
  std::vector<ColPartition *> blocks;
  EXPECT_FALSE(detector_->IsMathBlockSatellite(line, &blocks));
  EXPECT_TRUE(blocks.empty());
}

TEST_F(EquationPage, MergeByLocationJoinsPartitionsOnTopOfEachOther) {
  ColPartition *outer = AddPart(TBOX(100, 100, 600, 140), PBT_FLOWING_TEXT, 10);
  AddPart(TBOX(100, 100, 600, 140), PBT_FLOWING_TEXT, 4);
  AddPart(TBOX(1000, 100, 1400, 140), PBT_FLOWING_TEXT, 4);
  detector_->MergePartsByLocation();
  std::vector<ColPartition *> parts = Parts();
  ASSERT_EQ(parts.size(), 2u);
  // Which of the two equal partitions survives is left open. The sum 10 + 4 + 4 = 18 only asks
  // that no blob is lost in the merge.
  int total = 0;
  for (ColPartition *part : parts) {
    total += part->boxes_count();
  }
  EXPECT_EQ(total, 18);
  (void)outer;
}

TEST_F(EquationPage, SeedsNeedSparseInkAgainstTheTextThreshold) {
  // Text lines with ink fractions 0.30, 0.20, 0.40 and 0.10 give the
  // threshold 0.8 x 0.30 = 0.24; a math-rich line is a seed only when its
  // ink stays below it.
  auto ink = [this](int left, int bottom, double fraction) {
    const int columns = static_cast<int>(fraction * 1000 + 0.5);
    pixRasterop(lang_.pix_binary(), left, kPageHeight - (bottom + 20), columns, 20, PIX_SET,
                nullptr, 0, 0);
  };
  for (double candidate_ink : {0.23, 0.25}) {
    SCOPED_TRACE(candidate_ink);
    TearDown();
    // The image is shared by both rounds, so the ink of the first must go before the second is
    // drawn.
    pixClearAll(lang_.pix_binary());
    int bottom = 100;
    for (double fraction : {0.30, 0.20, 0.40, 0.10}) {
      AddPart(TBOX(100, bottom, 1100, bottom + 20), PBT_FLOWING_TEXT, 25);
      ink(100, bottom, fraction);
      bottom += 200;
    }
    ColPartition *candidate = AddPart(TBOX(100, 900, 1100, 920), PBT_FLOWING_TEXT, 12);
    ink(100, 900, candidate_ink);
    BLOBNBOX_C_IT it(candidate->boxes());
    for (int i = 0; i < 6; ++i, it.forward()) {
      it.data()->set_spt_type(i < 3 ? BSTT_MATH : BSTT_DIGIT);
    }
    detector_->IdentifySeedParts();
    const bool seed = candidate_ink < 0.24;
    EXPECT_EQ(candidate->type(), seed ? PBT_EQUATION : PBT_INLINE_EQUATION);
    EXPECT_EQ(detector_->seeds().size(), seed ? 1u : 0u);
    // The list may hold the candidate, which the next TearDown deletes.
    detector_->seeds().clear();
  }
}

TEST_F(EquationPage, IndentedCandidatesAlignedWithIndentedTextAreNoSeeds) {
  // Full lines and one line indented to x 400 under a full line; all ink,
  // so the ink threshold is 0.8 and the blank candidates are sparse. The
  // candidate is left-indented under a full line. Math and digits 6 of 12
  // (0.5) make a first-class candidate, 6 of 30 (0.2) a second-class one.
  struct Case {
    const char *name;
    int left;
    int blobs;
    PolyBlockType type;
  };
  // The indented text starts at 400. A candidate at 405 is 5 away, within the alignment limit of
  // 9, while one at 300 is 100 away and so free. An aligned first-class candidate is still taken
  // for an inline equation; an aligned second-class one remains plain text.
  const Case cases[] = {
      {"first class, free", 300, 12, PBT_EQUATION},
      {"first class, aligned with indented text", 405, 12, PBT_INLINE_EQUATION},
      {"second class, free", 300, 30, PBT_EQUATION},
      {"second class, aligned with indented text", 405, 30, PBT_FLOWING_TEXT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    pixClearAll(lang_.pix_binary());
    for (const TBOX &box :
         {TBOX(100, 700, 1500, 730), TBOX(100, 350, 1500, 380), TBOX(400, 300, 1500, 330)}) {
      AddPart(box, PBT_FLOWING_TEXT, 40);
      pixRasterop(lang_.pix_binary(), box.left(), kPageHeight - box.top(), box.width(),
                  box.height(), PIX_SET, nullptr, 0, 0);
    }
    ColPartition *candidate = AddPart(TBOX(c.left, 650, 1500, 680), PBT_FLOWING_TEXT, c.blobs);
    BLOBNBOX_C_IT it(candidate->boxes());
    for (int i = 0; i < 6; ++i, it.forward()) {
      it.data()->set_spt_type(i < 3 ? BSTT_MATH : BSTT_DIGIT);
    }
    // Checked first, because the alignment rule under test applies to indented candidates and the
    // case would prove nothing without it.
    ASSERT_EQ(detector_->IsIndented(candidate), EquationDetect::INDENT_LEFT);
    detector_->IdentifySeedParts();
    EXPECT_EQ(candidate->type(), c.type);
    EXPECT_EQ(detector_->seeds().size(), c.type == PBT_EQUATION ? 1u : 0u);
    detector_->seeds().clear();
  }
}

TEST_F(EquationPage, OverlapSearchIsLooserAroundEquations) {
  // Fractions of the other partition over the seed (100-500, 100-140):
  // the same box 1 and 1; half its width and all its height; a corner
  // with x 50/450 and y 20/80.
  struct Case {
    const char *name;
    TBOX other;
    PolyBlockType seed_type;
    bool merged;
  };
  const Case cases[] = {
      {"same box, text seed", TBOX(100, 100, 500, 140), PBT_FLOWING_TEXT, true},
      {"same box, equation seed", TBOX(100, 100, 500, 140), PBT_EQUATION, true},
      {"half across, text seed", TBOX(300, 100, 700, 140), PBT_FLOWING_TEXT, false},
      {"half across, equation seed", TBOX(300, 100, 700, 140), PBT_EQUATION, true},
      {"corner, equation seed", TBOX(450, 120, 900, 200), PBT_EQUATION, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    ColPartition *seed = AddPart(TBOX(100, 100, 500, 140), c.seed_type, 10);
    ColPartition *other = AddPart(c.other, PBT_FLOWING_TEXT, 4);
    std::vector<ColPartition *> found;
    detector_->SearchByOverlap(seed, &found);
    ASSERT_EQ(found.size(), c.merged ? 1u : 0u);
    if (c.merged) {
      // Taken out of the grid at once; the test puts it back.
      EXPECT_EQ(found[0], other);
      EXPECT_EQ(Parts().size(), 1u);
      // TearDown frees only what the grid lists, so a partition left outside would leak.
      grid_.InsertBBox(true, true, other);
    }
  }
}

TEST_F(EquationPage, UpwardExpansionIsBlockedByTextBetween) {
  for (bool blocker_between : {true, false}) {
    SCOPED_TRACE(blocker_between);
    TearDown();
    ColPartition *seed = AddPart(TBOX(300, 500, 700, 550), PBT_EQUATION, 10);
    ColPartition *above = AddPart(TBOX(300, 570, 700, 610), PBT_EQUATION, 5);
    // Wide text that is no small neighbour blocks the equation above only
    // when it lies below the equation's bottom.
    if (blocker_between) {
      AddPart(TBOX(100, 555, 1800, 565), PBT_FLOWING_TEXT, 40);
    } else {
      AddPart(TBOX(100, 575, 1800, 600), PBT_FLOWING_TEXT, 40);
    }
    detector_->ComputeCPsSuperBBox();
    std::vector<ColPartition *> found;
    // False searches above the seed. The candidate starts at 570 and the seed ends at 550: text at
    // 555 to 565 fills that space, text at 575 to 600 leaves it open.
    detector_->ExpandSeedVertical(false, seed, &found);
    ASSERT_EQ(found.size(), blocker_between ? 0u : 1u);
    if (!found.empty()) {
      EXPECT_EQ(found[0], above);
      grid_.InsertBBox(true, true, above);
    }
  }
}

TEST_F(EquationPage, SmallLineBetweenTwoEquationsJoinsThoseWithinReach) {
  // The line is 10 below one equation; the other is below it at gap. Text
  // lines 20, 30 and 40 tall give the median 30. Within 0.1 x 300 = 30 of
  // the line both equations join it; the nearer one is taken first (the
  // lower one on a tie).
  struct Case {
    int gap;
    int absorbed;
  };
  // The gaps lie on both sides of two limits: 10, where both equations are equally near, and 30,
  // where the lower one is at the edge of reach.
  for (const Case &c : {Case{5, 2}, Case{10, 2}, Case{30, 2}, Case{31, 1}}) {
    SCOPED_TRACE(c.gap);
    TearDown();
    AddPart(TBOX(200, 600, 900, 700), PBT_EQUATION, 10);
    ColPartition *line = AddPart(TBOX(300, 570, 800, 590), PBT_FLOWING_TEXT, 10);
    AddPart(TBOX(200, 470 - c.gap, 900, 570 - c.gap), PBT_EQUATION, 7);
    AddPart(TBOX(100, 200, 1800, 230), PBT_FLOWING_TEXT, 40);
    AddPart(TBOX(100, 100, 1800, 140), PBT_FLOWING_TEXT, 40);
    std::vector<ColPartition *> blocks;
    // This call only reports the equations in reach. It leaves the page unchanged, so the merge
    // below starts from the same state.
    ASSERT_TRUE(detector_->IsMathBlockSatellite(line, &blocks));
    ASSERT_EQ(blocks.size(), static_cast<size_t>(c.absorbed));
    // The first entry is the nearer equation. At gap 5 that is the lower one with its top at 565,
    // at 10 the tie also goes to the lower one at 560, and from 30 on it is the upper one, whose
    // top is 700.
    EXPECT_EQ(blocks[0]->bounding_box().top(), c.gap <= 10 ? 570 - c.gap : 700);
    detector_->ProcessMathBlockSatelliteParts();
    EXPECT_EQ(line->type(), PBT_EQUATION);
    // Both equations bring 10 + 7 = 17 blobs, the upper one alone 10. Of the five partitions on
    // the page, three or four remain.
    EXPECT_EQ(line->boxes_count(), 10 + (c.absorbed == 2 ? 17 : 10));
    EXPECT_EQ(Parts().size(), c.absorbed == 2 ? 3u : 4u);
  }
}

} // namespace
} // namespace zorvangel
