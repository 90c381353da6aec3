// The recoder: maps each character of a character set to a short sequence
// of network output codes and back, so a network needs far fewer outputs
// than a large script has characters.
#ifndef ZORVANGEL_LSTM_UNICHARCOMPRESS_H_
#define ZORVANGEL_LSTM_UNICHARCOMPRESS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zorvangel {

class TFile;
class UNICHARSET;

// One code sequence of at most kMaxCodeLength codes.
class RecodedCharID {
 public:
  static constexpr int kMaxCodeLength = 9;

  RecodedCharID() : marker(1), length(0) {
    for (int &code : codes) {
      code = 0;
    }
  }

  void SetCode(int index, int value) {
    codes[index] = value;
    if (length <= index) {
      length = index + 1;
    }
  }
  void ShortenTo(int new_length) { length = new_length; }
  int operator()(int index) const { return codes[index]; }

  // Only the codes in use count; the marker takes no part.
  bool operator==(const RecodedCharID &other) const {
    if (length != other.length) {
      return false;
    }
    for (int i = 0; i < length; ++i) {
      if (codes[i] != other.codes[i]) {
        return false;
      }
    }
    return true;
  }

  // One record: marker byte, int32 length, then the codes in use.
  bool Serialize(TFile *fp) const;
  // Refuses a record whose length does not fit the nine slots.
  bool DeSerialize(TFile *fp);

  struct RecodedCharIDHash {
    uint64_t operator()(const RecodedCharID &code) const {
      uint64_t result = 0;
      for (int i = 0; i < code.length; ++i) {
        result ^= static_cast<uint64_t>(static_cast<int64_t>(code.codes[i])) << (7 * i);
      }
      return result;
    }
  };

  int8_t marker;
  int32_t length;
  int32_t codes[kMaxCodeLength];
};

// The pieces of text between delimiters, without empty pieces.
std::vector<std::string> split(const std::string &text, char delimiter);

class UnicharCompress {
 public:
  UnicharCompress();
  UnicharCompress(const UnicharCompress &src);
  ~UnicharCompress();
  UnicharCompress &operator=(const UnicharCompress &src);

  // Builds the encoding of a character set: Han characters as radical codes
  // from the radical table (may be null), Hangul syllables as jamo, anything
  // else as its code points. null_id < 0 means no null character.
  bool ComputeEncoding(const UNICHARSET &unicharset, int null_id,
                       std::string *radical_stroke_table);
  // One code per unichar id (plus a null code after the last when the set
  // lacks the special entries).
  void SetupPassThrough(const UNICHARSET &unicharset);
  void SetupDirect(const std::vector<RecodedCharID> &codes);
  // Closes the gaps in the code values and moves the null code to the end.
  void DefragmentCodeValues(int encoded_null);
  void ComputeCodeRange();
  void SetupDecoder();
  void Cleanup();

  // The length of the sequence of unichar_id, or 0 (code untouched) when
  // the id has no entry.
  int EncodeUnichar(unsigned unichar_id, RecodedCharID *code) const;
  // The unichar id of the sequence, or -1.
  int DecodeUnichar(const RecodedCharID &code) const;

  bool Serialize(TFile *fp) const;
  bool DeSerialize(TFile *fp);

  std::string GetEncodingAsString(const UNICHARSET &unicharset) const;

  static bool DecomposeHangul(int unicode, int *leading, int *vowel, int *trailing);

  int CodeRange() const { return code_range; }
  bool IsValidStartCode(int code) const {
    return code >= 0 && code < static_cast<int>(valid_start_codes.size()) &&
           valid_start_codes[code];
  }
  const std::vector<int> *NextCodesFor(const RecodedCharID &code) const {
    auto it = next_codes.find(code);
    return it == next_codes.end() ? nullptr : it->second.get();
  }
  const std::vector<int> *FinalCodesFor(const RecodedCharID &code) const {
    auto it = final_codes.find(code);
    return it == final_codes.end() ? nullptr : it->second.get();
  }
  // The number of entries (one per unichar id).
  int EncoderSize() const { return static_cast<int>(encoder.size()); }

 private:
  using CodeMap = std::unordered_map<RecodedCharID, std::unique_ptr<std::vector<int>>,
                                     RecodedCharID::RecodedCharIDHash>;

  std::vector<RecodedCharID> encoder;
  std::unordered_map<RecodedCharID, int, RecodedCharID::RecodedCharIDHash> decoder;
  std::vector<bool> valid_start_codes;
  CodeMap next_codes;
  CodeMap final_codes;
  int32_t code_range;
};

} // namespace zorvangel

#endif // ZORVANGEL_LSTM_UNICHARCOMPRESS_H_
