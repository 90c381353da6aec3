// Integer templates for the tests: a small hand-made set, a writer of every
// stored version of the layout (no project writer makes the old ones), in
// either byte order, and a comparison of two template sets.
#ifndef ZORVANGEL_TESTS_CLASSIFY_TEMPLATE_FIXTURES_H_
#define ZORVANGEL_TESTS_CLASSIFY_TEMPLATE_FIXTURES_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classify.h"
#include "integer_templates.h"
#include "serialis.h"
#include "shape_fixtures.h"

namespace zorvangel {

// A classifier whose font tables the tests can fill.
class TableClassify : public Classify {
 public:
  using Classify::font_table_;
  using Classify::fontset_table_;

  // Adds a font with the given name and properties, and optionally a
  // spacing table of two entries of which only the second is present.
  void AddFont(const char *name, uint32_t properties, bool with_spacing) {
    FontInfo font;
    font.name = new char[strlen(name) + 1];
    strcpy(font.name, name);
    font.properties = properties;
    if (with_spacing) {
      font.reserve_spacing(2);
      auto *entry = new SpacingEntry;
      entry->gap_before = 3;
      entry->gap_after = -2;
      entry->kerned_ids = {1};
      entry->kerned_gaps = {-4};
      font.set_spacing(1, entry);
    }
    font_table_.push_back(font);
  }
  void AddFontSet(const std::vector<int> &fonts) { fontset_table_.push_back(fonts); }
};

// Templates of num_classes classes: class c has c % 3 + 1 configurations,
// (c * 7) % 70 + 1 prototypes (two proto sets from 65 on) with distinct
// values, pruner bits of level c % 3 in a few cells, and font set c % 3.
inline std::unique_ptr<INT_TEMPLATES_STRUCT> MadeTemplates(int num_classes) {
  auto templates = std::make_unique<INT_TEMPLATES_STRUCT>();
  for (int c = 0; c < num_classes; ++c) {
    int protos = (c * 7) % 70 + 1;
    auto *int_class = new INT_CLASS_STRUCT(protos, 3);
    AddIntClass(templates.get(), c, int_class);
    int_class->font_set_id = c % 3;
    for (int k = 0; k <= c % 3; ++k) {
      int config = AddIntConfig(int_class);
      int_class->ConfigLengths[config] = static_cast<uint16_t>(100 * c + config);
    }
    for (int p = 0; p < protos; ++p) {
      int index = AddIntProto(int_class);
      INT_PROTO_STRUCT &proto =
          int_class->ProtoSets[ProtoSetIndex(index)]->Protos[ProtoIndexInSet(index)];
      proto.A = static_cast<int8_t>(p - c);
      proto.B = static_cast<uint8_t>(p + 2 * c);
      proto.C = static_cast<int8_t>(-p);
      proto.Angle = static_cast<uint8_t>(p * 3 + c);
      proto.Configs[0] = 0x80000001u ^ static_cast<uint32_t>(p);
      proto.Configs[1] = static_cast<uint32_t>(c + 1) << 4;
      int_class->ProtoLengths[index] = static_cast<uint8_t>(p + 1);
      int_class->ProtoSets[ProtoSetIndex(index)]->ProtoPruner[p % 3][(p * 5) % 64][p % 2] |=
          1u << (p % 32);
    }
    uint32_t *words = &WritableClassPruner(templates.get(), c)->p[0][0][0][0];
    for (int cell : {c, 3 * c + 1, 13823}) {
      words[cell * kClassPrunerCellWords + ClassPrunerWord(c)] |= ClassPrunerLevelValue(c % 3, c);
    }
  }
  return templates;
}

// Appends numbers in the machine's order or reversed.
class LayoutBytes {
 public:
  explicit LayoutBytes(bool swap) : swap_(swap) {}
  template <typename T>
  void Put(T value) {
    char bytes[sizeof(T)];
    memcpy(bytes, &value, sizeof(T));
    if (swap_) {
      std::reverse(bytes, bytes + sizeof(T));
    }
    out_.append(bytes, sizeof(T));
  }
  void PutBytes(const std::string &bytes) { out_ += bytes; }
  const std::string &str() const { return out_; }

 private:
  bool swap_;
  std::string out_;
};

// The words of pruner p; one never allocated reads as zeros.
inline const uint32_t *PrunerWords(const INT_TEMPLATES_STRUCT &t, int p) {
  static const CLASS_PRUNER_STRUCT kZeros{};
  const CLASS_PRUNER_STRUCT *pruner = t.ClassPruners[p];
  return &(pruner != nullptr ? pruner : &kZeros)->p[0][0][0][0];
}

// The 2-bit pruner value of class id in the word at index w (a word of
// that class's half of a cell).
inline uint32_t PrunerBits(const INT_TEMPLATES_STRUCT &t, int id, size_t cell) {
  const uint32_t *words = PrunerWords(t, ClassPrunerIndex(id));
  return (words[cell * kClassPrunerCellWords + ClassPrunerWord(id)] >> ClassPrunerShift(id)) & 3u;
}

// The stored form of t in the given version and byte order. Versions 0 and 1
// store the classes with the ids in order (class 0 is left out: the reader
// makes it), with pruners by stored index; versions from 4 on add the
// classifier's font tables.
inline std::string StoredTemplates(const INT_TEMPLATES_STRUCT &t, int version, bool swap,
                                   const TableClassify &fonts, uint32_t unicharset_size,
                                   const std::vector<int> &order = {}) {
  LayoutBytes b(swap);
  constexpr size_t kCells = NUM_CP_BUCKETS * NUM_CP_BUCKETS * NUM_CP_BUCKETS;
  bool old = version < 2;
  uint32_t num_classes = old ? static_cast<uint32_t>(order.size()) : t.NumClasses;
  b.Put(unicharset_size);
  if (version == 0) {
    b.Put(static_cast<int32_t>(num_classes));
  } else {
    b.Put(static_cast<int32_t>(-version));
  }
  uint32_t num_pruners = old ? (num_classes + 31) / 32 : t.NumClassPruners;
  b.Put(num_pruners);
  if (version > 0) {
    b.Put(num_classes);
  }
  if (old) {
    for (uint32_t i = 0; i < unicharset_size; ++i) {
      b.Put(static_cast<int16_t>(-1));
    }
    for (int id : order) {
      b.Put(static_cast<int32_t>(id));
    }
    for (uint32_t p = 0; p < num_pruners; ++p) {
      for (size_t cell = 0; cell < kCells; ++cell) {
        for (int w = 0; w < kClassPrunerCellWords; ++w) {
          uint32_t word = 0;
          for (int k = 0; k < kClassesPerPrunerWord; ++k) {
            size_t stored = p * 32 + w * 16 + k;
            if (stored < order.size()) {
              word |= PrunerBits(t, order[stored], cell) << (2 * k);
            }
          }
          b.Put(word);
        }
      }
    }
  } else {
    for (uint32_t p = 0; p < num_pruners; ++p) {
      const uint32_t *words = PrunerWords(t, static_cast<int>(p));
      for (size_t w = 0; w < kCells * kClassPrunerCellWords; ++w) {
        b.Put(words[w]);
      }
    }
  }
  std::vector<int> ids = order;
  if (!old) {
    for (uint32_t c = 0; c < t.NumClasses; ++c) {
      ids.push_back(static_cast<int>(c));
    }
  }
  for (int id : ids) {
    const INT_CLASS_STRUCT &c = *t.Class[id];
    b.Put(c.NumProtos);
    b.Put(c.NumProtoSets);
    b.Put(c.NumConfigs);
    if (version == 0) {
      for (int i = 0; i < 5; ++i) {
        b.Put(static_cast<uint32_t>(0xdeadbeef));
      }
    }
    int lengths = version >= 4 ? c.NumConfigs : (version < 3 ? 32 : 64);
    for (int i = 0; i < lengths; ++i) {
      b.Put(c.ConfigLengths[i]);
    }
    for (uint8_t length : c.ProtoLengths) {
      b.Put(length);
    }
    for (int s = 0; s < c.NumProtoSets; ++s) {
      const PROTO_SET_STRUCT &set = *c.ProtoSets[s];
      const uint32_t *words = &set.ProtoPruner[0][0][0];
      for (size_t w = 0; w < sizeof(set.ProtoPruner) / 4; ++w) {
        b.Put(words[w]);
      }
      for (const INT_PROTO_STRUCT &proto : set.Protos) {
        b.Put(proto.A);
        b.Put(proto.B);
        b.Put(proto.C);
        b.Put(proto.Angle);
        b.Put(proto.Configs[0]);
        if (version >= 3) {
          b.Put(proto.Configs[1]);
        }
      }
    }
    if (version >= 4) {
      b.Put(c.font_set_id);
    }
  }
  if (version >= 4) {
    const FontInfoTable &table = fonts.font_table_;
    b.Put(std::max(table.size_reserved(), 4));
    b.Put(static_cast<int32_t>(table.size()));
    for (int f = 0; f < table.size(); ++f) {
      b.Put(static_cast<int32_t>(strlen(table[f].name)));
      b.PutBytes(table[f].name);
      b.Put(table[f].properties);
    }
    if (version >= 5) {
      b.Put(std::max(table.size_reserved(), 4));
      b.Put(static_cast<int32_t>(table.size()));
      for (int f = 0; f < table.size(); ++f) {
        const auto *spacing = table[f].spacing_vec;
        b.Put(static_cast<int32_t>(spacing == nullptr ? 0 : spacing->size()));
        for (size_t e = 0; spacing != nullptr && e < spacing->size(); ++e) {
          const SpacingEntry *entry = (*spacing)[e];
          if (entry == nullptr) {
            b.Put(static_cast<int16_t>(-1));
            b.Put(static_cast<int16_t>(-1));
            b.Put(static_cast<int32_t>(-1));
            continue;
          }
          b.Put(entry->gap_before);
          b.Put(entry->gap_after);
          b.Put(static_cast<int32_t>(entry->kerned_ids.size()));
          if (!entry->kerned_ids.empty()) {
            b.Put(static_cast<uint32_t>(entry->kerned_ids.size()));
            for (int32_t id : entry->kerned_ids) {
              b.Put(id);
            }
            b.Put(static_cast<uint32_t>(entry->kerned_gaps.size()));
            for (int16_t gap : entry->kerned_gaps) {
              b.Put(gap);
            }
          }
        }
      }
    }
    const auto &sets = fonts.fontset_table_;
    b.Put(std::max(sets.size_reserved(), 4));
    b.Put(static_cast<int32_t>(sets.size()));
    for (int s = 0; s < sets.size(); ++s) {
      b.Put(static_cast<int32_t>(sets[s].size()));
      for (int id : sets[s]) {
        b.Put(static_cast<int32_t>(id));
      }
    }
  }
  return b.str();
}

// Expects b to hold what a holds, class by class and word by word; with
// from_class 1, class 0 is not compared.
inline void ExpectSameTemplates(const INT_TEMPLATES_STRUCT &a, const INT_TEMPLATES_STRUCT &b,
                                bool same_font_sets, int configs_words = kConfigWords) {
  ASSERT_EQ(a.NumClasses, b.NumClasses);
  ASSERT_EQ(a.NumClassPruners, b.NumClassPruners);
  for (uint32_t p = 0; p < a.NumClassPruners; ++p) {
    int i = static_cast<int>(p);
    EXPECT_EQ(memcmp(PrunerWords(a, i), PrunerWords(b, i), sizeof(CLASS_PRUNER_STRUCT)), 0)
        << "pruner " << p;
  }
  for (uint32_t id = 0; id < a.NumClasses; ++id) {
    const INT_CLASS_STRUCT &x = *a.Class[id];
    const INT_CLASS_STRUCT &y = *b.Class[id];
    SCOPED_TRACE("class " + std::to_string(id));
    ASSERT_EQ(x.NumProtos, y.NumProtos);
    ASSERT_EQ(x.NumProtoSets, y.NumProtoSets);
    ASSERT_EQ(x.NumConfigs, y.NumConfigs);
    EXPECT_EQ(x.ProtoLengths, y.ProtoLengths);
    EXPECT_TRUE(std::equal(x.ConfigLengths, x.ConfigLengths + x.NumConfigs, y.ConfigLengths));
    EXPECT_EQ(same_font_sets ? x.font_set_id : -1, y.font_set_id);
    for (int s = 0; s < x.NumProtoSets; ++s) {
      const PROTO_SET_STRUCT &u = *x.ProtoSets[s];
      const PROTO_SET_STRUCT &v = *y.ProtoSets[s];
      EXPECT_EQ(memcmp(u.ProtoPruner, v.ProtoPruner, sizeof(u.ProtoPruner)), 0);
      for (int p = 0; p < PROTOS_PER_PROTO_SET; ++p) {
        const INT_PROTO_STRUCT &m = u.Protos[p];
        const INT_PROTO_STRUCT &n = v.Protos[p];
        EXPECT_EQ(m.A, n.A);
        EXPECT_EQ(m.B, n.B);
        EXPECT_EQ(m.C, n.C);
        EXPECT_EQ(m.Angle, n.Angle);
        EXPECT_EQ(m.Configs[0], n.Configs[0]);
        EXPECT_EQ(configs_words > 1 ? m.Configs[1] : 0u, n.Configs[1]);
      }
    }
  }
}

} // namespace zorvangel

#endif // ZORVANGEL_TESTS_CLASSIFY_TEMPLATE_FIXTURES_H_
