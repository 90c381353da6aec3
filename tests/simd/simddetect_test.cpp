// Kernel selection by name, refusal of kernels the processor lacks, and the
// selection from the environment before main runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "dotproduct.h"
#include "intsimdmatrix.h"
#include "simddetect.h"

namespace zorvangel {
namespace {

// Restores kernels, flags and the parameter after each case.
class SIMDDetectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_dot_ = DotProduct;
    saved_int_ = IntSimdMatrix::intSimdMatrix;
    saved_features_ = SIMDDetect::features();
    saved_value_ = dotproduct.value();
  }
  void TearDown() override {
    DotProduct = saved_dot_;
    IntSimdMatrix::intSimdMatrix = saved_int_;
    SIMDDetect::set_features(saved_features_);
    // Update is not called after this assignment, because it could choose kernels anew over the
    // pointers just restored.
    dotproduct = saved_value_;
  }
  // The parameter must be set first, since Update reads its choice from there. Update may also
  // rewrite it: a refused name leaves "generic" behind.
  static void Select(const char *name) {
    dotproduct = name;
    SIMDDetect::Update();
  }
  static SIMDDetect::Features All() {
    SIMDDetect::Features f;
    f.avx = f.avx2 = f.fma = f.sse = true;
    return f;
  }

  DotProductKernel saved_dot_;
  const IntSimdMatrix *saved_int_;
  SIMDDetect::Features saved_features_;
  std::string saved_value_;
};

TEST_F(SIMDDetectTest, ParameterIsRegisteredWithItsDefault) {
  EXPECT_EQ(dotproduct.default_value(), "auto");
  EXPECT_STREQ(dotproduct.name_str(), "dotproduct");
  bool found = false;
  for (StringParam *p : GlobalParams()->string_params) {
    // Compares addresses, so another parameter with the same name would not count.
    found = found || p == &dotproduct;
  }
  EXPECT_TRUE(found);
}

TEST_F(SIMDDetectTest, NamesSelectTheirKernels) {
  // Flags forced on: the selection table itself is checked, not this
  // machine (nothing is run through the pointers here).
  SIMDDetect::set_features(All());
  struct Case {
    const char *name;
    DotProductKernel dot;
    const IntSimdMatrix *int_matrix;
    // When true, the int8 kernel must stay as it was and int_matrix is ignored. For "generic" the
    // null is a real expectation: no int8 kernel is selected.
    bool keeps_int;
  };
  const Case cases[] = {
      {"generic", DotProductGeneric, nullptr, false},
      {"native", DotProductNative, nullptr, true},
      {"avx2", DotProductAVX, &IntSimdMatrix::intSimdMatrixAVX2, false},
      {"avx", DotProductAVX, &IntSimdMatrix::intSimdMatrixSSE, false},
      {"fma", DotProductFMA, nullptr, true},
      {"sse", DotProductSSE, &IntSimdMatrix::intSimdMatrixSSE, false},
      {"std::inner_product", DotProductStdInnerProduct, nullptr, true},
  };
  for (const Case &c : cases) {
    // Every name starts from the same int8 kernel, so a kept pointer is recognisable and no case
    // depends on the one before.
    IntSimdMatrix::intSimdMatrix = &IntSimdMatrix::intSimdMatrixAVX2;
    Select(c.name);
    EXPECT_EQ(DotProduct, c.dot) << c.name;
    EXPECT_EQ(IntSimdMatrix::intSimdMatrix,
              c.keeps_int ? &IntSimdMatrix::intSimdMatrixAVX2 : c.int_matrix)
        << c.name;
    // An accepted name stays in the parameter as written.
    EXPECT_EQ(dotproduct.value(), c.name);
  }
}

TEST_F(SIMDDetectTest, UnsupportedNamesWarnAndKeepKernels) {
  // Matching is exact: upper case, an empty value and a trailing space are all refused.
  for (const char *name : {"AVX2", "avx512", "", "auto "}) {
    // The starting kernels differ from what "generic" would select, so keeping them can be told
    // apart from falling back. Only the parameter's text becomes "generic".
    DotProduct = DotProductNative;
    IntSimdMatrix::intSimdMatrix = &IntSimdMatrix::intSimdMatrixSSE;
    ::testing::internal::CaptureStderr();
    Select(name);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("Warning, ignoring unsupported config variable value: dotproduct=") +
                       name +
                       "\nSupported values for dotproduct: auto generic native avx2 avx fma sse "
                       "std::inner_product.\n");
    EXPECT_EQ(DotProduct, DotProductNative);
    EXPECT_EQ(IntSimdMatrix::intSimdMatrix, &IntSimdMatrix::intSimdMatrixSSE);
    EXPECT_EQ(dotproduct.value(), "generic");
  }
}

TEST_F(SIMDDetectTest, AutoRestoresTheDetectedKernelsAndStaysAuto) {
  Select("auto");
  // The detected pair is remembered, replaced through "generic", and must then return when "auto"
  // is selected again.
  DotProductKernel detected = DotProduct;
  const IntSimdMatrix *detected_int = IntSimdMatrix::intSimdMatrix;
  EXPECT_EQ(dotproduct.value(), "auto");
  Select("generic");
  EXPECT_EQ(DotProduct, DotProductGeneric);
  Select("auto");
  EXPECT_EQ(DotProduct, detected);
  EXPECT_EQ(IntSimdMatrix::intSimdMatrix, detected_int);
  // A second update keeps them: the parameter did not fall to "generic".
  SIMDDetect::Update();
  EXPECT_EQ(DotProduct, detected);
  EXPECT_EQ(dotproduct.value(), "auto");
}

TEST_F(SIMDDetectTest, DetectionPicksTheBestFamily) {
  // Needed because the environment may have named another kernel before main; the checks below
  // hold only for automatic choice.
  Select("auto");
  if (SIMDDetect::avx512F_available()) {
    EXPECT_EQ(DotProduct, DotProductAVX512F);
  } else if (SIMDDetect::avx2_available() || SIMDDetect::avx_available()) {
    // AVX2 and AVX share this float kernel; the int8 kernel is checked separately below.
    EXPECT_EQ(DotProduct, DotProductAVX);
  } else if (SIMDDetect::sse_available()) {
    EXPECT_EQ(DotProduct, DotProductSSE);
  } else {
    EXPECT_EQ(DotProduct, DotProductGeneric);
  }
  if (SIMDDetect::avx2_available()) {
    EXPECT_EQ(IntSimdMatrix::intSimdMatrix, &IntSimdMatrix::intSimdMatrixAVX2);
  }
}

TEST_F(SIMDDetectTest, KernelsTheProcessorLacksAreRefused) {
  // Default flags mean no support, so the refusals happen even on a processor that has these
  // instructions.
  SIMDDetect::set_features(SIMDDetect::Features());
  // Gives a known starting point, the generic float kernel and a null int8 kernel, which each
  // refusal must leave in place.
  Select("generic");
  struct Case {
    const char *name;
  };
  for (const char *name : {"avx2", "avx", "fma", "sse"}) {
    ::testing::internal::CaptureStderr();
    Select(name);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot run dotproduct="), std::string::npos) << name;
    EXPECT_EQ(DotProduct, DotProductGeneric) << name;
    EXPECT_EQ(IntSimdMatrix::intSimdMatrix, nullptr) << name;
    EXPECT_EQ(dotproduct.value(), "generic") << name;
  }
  // Names that need nothing still work.
  Select("native");
  EXPECT_EQ(DotProduct, DotProductNative);
}

TEST_F(SIMDDetectTest, Int8KernelStaysWhileShapedWeightsExist) {
  SIMDDetect::set_features(All());
  Select("avx2");
  // Stands for weights already laid out for the AVX2 kernel. The SSE kernel expects plain row
  // order, so switching now would make it misread those bytes.
  IntSimdMatrix::AddShapedWeights();
  ::testing::internal::CaptureStderr();
  Select("sse");
  std::string err = ::testing::internal::GetCapturedStderr();
  // Must balance the Add above before the last Select. Left out, the int8 kernel would stay fixed
  // for later tests in this process as well.
  IntSimdMatrix::RemoveShapedWeights();
  EXPECT_NE(err.find("int8 kernel cannot change"), std::string::npos);
  EXPECT_EQ(IntSimdMatrix::intSimdMatrix, &IntSimdMatrix::intSimdMatrixAVX2);
  // Only the int8 half is held back; the float kernel changes at once.
  EXPECT_EQ(DotProduct, DotProductSSE);
  Select("sse");
  EXPECT_EQ(IntSimdMatrix::intSimdMatrix, &IntSimdMatrix::intSimdMatrixSSE);
}

// Run by the case below in a child process.
TEST(SIMDDetectChild, PrintSelection) {
  // In an ordinary run the variable is absent and the case skips itself; the parent test sets it
  // for the child.
  if (getenv("ZORV_SIMD_CHILD") == nullptr) {
    GTEST_SKIP() << "run only as a child";
  }
  // The brackets mark both ends of the value, so the parent matches it whole.
  printf("selected=[%s]\n", dotproduct.c_str());
}

TEST(SIMDDetectEnvironment, VariableIsAppliedBeforeMain) {
  struct Case {
    const char *value;
    const char *selected;
    bool warns;
  };
  // A variable that is set but empty still counts as a name: it is refused with a warning, not
  // treated as unset.
  for (Case c : {Case{"native", "native", false}, Case{"bogus", "generic", true},
                 Case{"", "generic", true}}) {
    // This process made its selection before main, so each value needs a fresh one. The
    // assignments affect only that command. The path carries this process's own id because
    // /proc/self would mean the shell there. Stderr is merged so that warnings reach the pipe.
    std::string command = std::string("ZORV_SIMD_CHILD=1 DOTPRODUCT='") + c.value + "' /proc/" +
                          std::to_string(getpid()) +
                          "/exe --gtest_filter=SIMDDetectChild.PrintSelection 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    // Lines longer than the buffer arrive in pieces and are joined again by appending. Reading to
    // the end lets the child finish before pclose waits for it.
    while (fgets(buf, sizeof(buf), pipe) != nullptr) {
      out += buf;
    }
    pclose(pipe);
    EXPECT_NE(out.find(std::string("selected=[") + c.selected + "]"), std::string::npos) << out;
    // The newline closes the searched text, so an empty value matches only if nothing follows the
    // equals sign. For "native" the warning must be absent.
    EXPECT_EQ(out.find("Warning, ignoring unsupported config variable value: dotproduct=" +
                       std::string(c.value) + "\n") != std::string::npos,
              c.warns)
        << out;
  }
}

} // namespace
} // namespace zorvangel
