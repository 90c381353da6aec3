// Ambiguity training: the readings written for a ratings matrix, the names
// and opening of its two files, and what a run does when one is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ambiguity_training.h"
#include "choices.h"
#include "dict.h"
#include "file_text.h"
#include "ocrblock.h"
#include "page_builder.h"
#include "pageres.h"
#include "scoped_setting.h"
#include "scoped_temp_dir.h"
#include "zorvangelclass.h"

namespace zorvangel {
namespace {

// Reads back all that was written to a stream opened for update. The rewind is also what permits
// reading after writing; the stream stays open and the caller closes it.
std::string Captured(FILE *file) {
  std::string text;
  rewind(file);
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) {
    // The buffer has no terminating zero, so the count from fread sets the length, also for a last
    // block of under 256 bytes.
    text.append(buffer, n);
  }
  return text;
}

TEST(MatrixPathsTest, EveryCoveringOfTheColumnsInDepthFirstOrder) {
  UNICHARSET set;
  for (const char *text : {"a", "b", "c", "d"}) {
    set.unichar_insert(text);
  }
  MATRIX ratings(2, 2);
  // Fills one cell with choices whose certainty is the negated rating. The lists come from new and
  // are deleted at the end of the test.
  auto cell = [&](int column, int row, const std::vector<std::pair<const char *, float>> &chars) {
    auto *list = new BLOB_CHOICE_LIST;
    BLOB_CHOICE_IT it(list);
    for (const auto &c : chars) {
      it.add_to_end(new BLOB_CHOICE(set.unichar_to_id(c.first), c.second, -c.second, 0, 0.0f, 1.0f,
                                    0.0f, CLASSIFIER_STATIC));
    }
    ratings.put(column, row, list);
  };
  cell(0, 0, {{"a", 1.0f}, {"b", 2.5f}});
  cell(1, 1, {{"c", 0.5f}});
  cell(0, 1, {{"d", 4.0f}});
  // One slot for each column is enough, since a character covers at least one column.
  std::vector<const BLOB_CHOICE *> slots(2);
  FILE *out = tmpfile();
  ASSERT_NE(out, nullptr);
  PrintMatrixPaths(0, 2, ratings, 0, slots.data(), set, "ac", out);
  EXPECT_EQ(Captured(out),
            "ac\tac\t1.5000\t-1.0000\n"
            "bc\tac\t3.0000\t-2.5000\n"
            "d\tac\t4.0000\t-4.0000\n");
  fclose(out);
  // Positive certainties leave the least at 0; an empty cell is no path.
  MATRIX single(1, 1);
  auto *list = new BLOB_CHOICE_LIST;
  BLOB_CHOICE_IT(list).add_to_end(
      new BLOB_CHOICE(set.unichar_to_id("a"), 2.0f, 3.0f, 0, 0.0f, 1.0f, 0.0f, CLASSIFIER_STATIC));
  single.put(0, 0, list);
  out = tmpfile();
  PrintMatrixPaths(0, 1, single, 0, slots.data(), set, "a", out);
  EXPECT_EQ(Captured(out), "a\ta\t2.0000\t0.0000\n");
  fclose(out);
  // The matrix still points to this list, so the cell now has a list without choices rather than a
  // null pointer.
  list->clear();
  out = tmpfile();
  PrintMatrixPaths(0, 1, single, 0, slots.data(), set, "a", out);
  EXPECT_EQ(Captured(out), "");
  fclose(out);
  delete list;
  // Only cells with row >= col were filled, as a character cannot end before the column it starts
  // in.
  for (int col = 0; col < 2; ++col) {
    for (int row = col; row < 2; ++row) {
      delete ratings.get(col, row);
    }
  }
}

TEST(RecogTrainingTest, TheTextIsNamedBesideTheImageAndAppended) {
  ScopedTempDir dir;
  // Opening a file for writing does not create its folder, so the dotted folder has to exist
  // beforehand.
  std::filesystem::create_directories(dir.path() / "run.1");
  const struct {
    std::string image;
    std::string text;
  } cases[] = {
      {dir.Path("page.tif"), dir.Path("page.txt")},
      {dir.Path("page"), dir.Path("page.txt")},
      {dir.Path("page.final.png"), dir.Path("page.final.txt")},
      // A dot in a folder is no extension: the text stays in the folder.
      {dir.Path("run.1/page"), dir.Path("run.1/page.txt")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.image);
    // "page.tif" and "page" share page.txt; without the removal the second case would find the two
    // lines of the first as well.
    std::filesystem::remove(c.text);
    Zorvangel engine;
    // The second opening must keep the line of the first, which a truncating mode would lose.
    for (int run = 0; run < 2; ++run) {
      FILE *out = engine.init_recog_training(c.image.c_str());
      ASSERT_NE(out, nullptr);
      fprintf(out, "line %d\n", run);
      fclose(out);
    }
    EXPECT_EQ(ReadFileText(c.text), "line 0\nline 1\n");
  }
  // This is where the text would land if the dot of "run.1" were taken for the start of an
  // extension.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("run.txt")));
}

TEST(RecogTrainingTest, TrainingSwitchSetsTheSearchParameters) {
  ScopedTempDir dir;
  const std::string image = dir.Path("page.png");
  for (bool training : {false, true}) {
    SCOPED_TRACE(training);
    Zorvangel engine;
    // Declared after the engine and so destroyed before it, while the parameter it refers to still
    // exists.
    ScopedSetting<BoolParam> on(engine.zorvedit_ambigs_training, training);
    FILE *out = engine.init_recog_training(image.c_str());
    ASSERT_NE(out, nullptr);
    fclose(out);
    // The parameters are objects, and the casts give plain values to compare. Opening the output
    // is enough to apply the training values; no recognition runs here.
    EXPECT_EQ(static_cast<int>(engine.zorvedit_zorv_adaption_mode), training ? 0 : 39);
    EXPECT_EQ(static_cast<bool>(engine.zorvedit_enable_doc_dict), !training);
    EXPECT_EQ(static_cast<bool>(engine.getDict().stopper_no_acceptable_choices), training);
  }
}

TEST(RecogTrainingTest, MissingFilesAreReportedAndNothingIsWritten) {
  ScopedTempDir dir;
  Zorvangel engine;
  // The output cannot be made: null after the message.
  const std::string unwritable = dir.Path("no/such/folder/page.png");
  testing::internal::CaptureStderr();
  EXPECT_EQ(engine.init_recog_training(unwritable.c_str()), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error: Could not open file " + dir.Path("no/such/folder/page.txt")),
            std::string::npos)
      << err;

  BLOCK_LIST blocks;
  WERD_CHOICE *previous = nullptr;
  // An empty block list gives a page without words.
  PAGE_RES page(false, &blocks, &previous);
  const std::string image = dir.Path("page.png");
  // No output file: nothing to do, nothing said.
  testing::internal::CaptureStderr();
  engine.recog_training_segmented(image.c_str(), &page, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // No box file: the message, and the output stays empty.
  FILE *out = engine.init_recog_training(image.c_str());
  ASSERT_NE(out, nullptr);
  testing::internal::CaptureStderr();
  engine.recog_training_segmented(image.c_str(), &page, nullptr, out);
  err = testing::internal::GetCapturedStderr();
  // Closed before page.txt is read, since text still in the stream's buffer would not show up in
  // the file.
  fclose(out);
  EXPECT_NE(err.find("Error: Could not open file " + dir.Path("page.box")), std::string::npos)
      << err;
  // Without a box file the run must stop before its summary line.
  EXPECT_EQ(err.find("examined"), std::string::npos) << err;
  EXPECT_EQ(ReadFileText(dir.Path("page.txt")), "");
}

TEST(RecogTrainingTest, APageWithoutWordsExaminesNoneAndClosesTheBoxFile) {
  ScopedTempDir dir;
  const std::string image = dir.Path("page.png");
  // Two readable box lines take the run as far as its summary. The counts are of words on the page
  // and not of boxes, hence 0 / 0.
  WriteFileText(dir.Path("page.box"), "a 10 10 20 30 0\nb 30 10 40 30 0\n");
  Zorvangel engine;
  BLOCK_LIST blocks;
  WERD_CHOICE *previous = nullptr;
  PAGE_RES page(false, &blocks, &previous);
  FILE *out = engine.init_recog_training(image.c_str());
  ASSERT_NE(out, nullptr);
  testing::internal::CaptureStderr();
  engine.recog_training_segmented(image.c_str(), &page, nullptr, out);
  const std::string err = testing::internal::GetCapturedStderr();
  fclose(out);
  EXPECT_NE(err.find("recog_training_segmented: examined 0 / 0 words.\n"), std::string::npos)
      << err;
  // Zero of zero words is not reported as a small part of the page.
  EXPECT_EQ(err.find("Warning"), std::string::npos) << err;
  EXPECT_EQ(ReadFileText(dir.Path("page.txt")), "");
}

// A negative left edge marks a turned word. Turning back maps (x, y) to (y, -x): the y range 10 to
// 30 becomes the x range, and the x range -40 to -10 becomes the y range 10 to 40.
TEST(RecogTrainingTest, WordBoxesInPageOrderWithATurnedWordTurnedBack) {
  PageBuilder builder;
  ASSERT_TRUE(builder.loaded());
  BlockPlan &block = builder.AddBlock(TBOX(-100, 0, 400, 300));
  RowPlan row;
  row.words.push_back(PageBuilder::Word({"c"}, TBOX(-40, 10, -10, 30)));
  row.words.push_back(PageBuilder::Word({"b"}, TBOX(0, 100, 30, 140)));
  row.words.push_back(PageBuilder::Word({"a"}, TBOX(60, 200, 90, 230)));
  block.rows.push_back(row);
  PAGE_RES *page = builder.Build();
  PAGE_RES_IT it(page);
  it.restart_page_with_empties();
  TBOX box;
  ASSERT_TRUE(read_t(&it, &box));
  // (left, bottom, right, top) = (-40, 10, -10, 30) turns to (10, 10, 30, 40).
  EXPECT_EQ(box, TBOX(10, 10, 30, 40));
  // read_t leaves the iterator where it is, so the test moves it on between reads.
  it.forward_with_empties();
  ASSERT_TRUE(read_t(&it, &box));
  EXPECT_EQ(box, TBOX(0, 100, 30, 140)); // a left edge of 0 stays
  it.forward_with_empties();
  ASSERT_TRUE(read_t(&it, &box));
  EXPECT_EQ(box, TBOX(60, 200, 90, 230));
  it.forward_with_empties();
  // Past the last word there is no box to read, and the call says so by returning false.
  EXPECT_FALSE(read_t(&it, &box));
}

TEST(RecogTrainingTest, BoxesThatMissTheWordsExamineNoneAndWarn) {
  ScopedTempDir dir;
  PageBuilder builder;
  ASSERT_TRUE(builder.loaded());
  BlockPlan &block = builder.AddBlock(TBOX(0, 0, 400, 300));
  RowPlan row;
  row.words.push_back(PageBuilder::Word({"a"}, TBOX(10, 200, 40, 230)));
  row.words.push_back(PageBuilder::Word({"b"}, TBOX(60, 200, 90, 230)));
  block.rows.push_back(row);
  PAGE_RES *page = builder.Build();
  // Box-file lines are y up like the words; each is 3 off in its right
  // edge, one more than a near edge allows.
  WriteFileText(dir.Path("page.box"), "a 10 200 43 230 0\nb 60 200 93 230 0\n");
  const std::string image = dir.Path("page.png");
  Zorvangel engine;
  FILE *out = engine.init_recog_training(image.c_str());
  ASSERT_NE(out, nullptr);
  testing::internal::CaptureStderr();
  engine.recog_training_segmented(image.c_str(), page, nullptr, out);
  const std::string err = testing::internal::GetCapturedStderr();
  fclose(out);
  EXPECT_NE(err.find("recog_training_segmented: examined 0 / 2 words.\n"), std::string::npos)
      << err;
  // With words on the page and none of them matched, the summary is followed by the warning.
  EXPECT_NE(err.find("Warning: only a small part of the words"), std::string::npos) << err;
  EXPECT_EQ(ReadFileText(dir.Path("page.txt")), "");
}

} // namespace
} // namespace zorvangel
