/*
 * Exercises the table of run-time registered types: adding and removing rows, name lookup,
 * refining a sniffed type by signature, and registering whole batches. The tests share one global
 * table, `tarvok_reg`, which the fixture zeroes around each test, so the first id handed out is
 * `kCatalogueSize` and expected ids can be written as offsets from it. Most tests register types
 * through `add`, then hand a buffer and an already sniffed type to `applied` and check which type
 * comes back. A few go through the full sniff or call the registry's internal functions directly.
 */
#include "catalogue/registry.h"

#include <sys/mman.h>

#include <string>

#include "catalogue/type_ids.h"
#include "test_support.h"

namespace {
namespace types = tarvok::types;
using test::Bytes;

// An all-zero table is an empty one, and clearing it on both sides keeps rows from leaking into or
// out of a test. Only `tarvok_reg` is reset here, so a test that holds the registry has to release
// it itself.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(tarvok_reg, 0, sizeof tarvok_reg); }
  void TearDown() override { std::memset(tarvok_reg, 0, sizeof tarvok_reg); }
};

// A null `pattern` registers a type without a signature, while an empty `Bytes` registers a
// signature of length 0, which matches wherever its offset fits. A mask has to be as long as the
// pattern, since only the pattern's length is passed on.
TypeId add(const char* name, TypeId parent, const Bytes* pattern = nullptr, uint32_t offset = 0,
           const Bytes* mask = nullptr) {
  return tarvok_reg_add(name, parent, pattern != nullptr, offset,
                        pattern ? pattern->data() : nullptr, mask ? mask->data() : nullptr,
                        pattern ? static_cast<uint32_t>(pattern->size()) : 0);
}

// Runs only the registry step, as if the sniff had already settled on `type`. Confidence starts at
// probable so that a rise to definite on a match can be seen.
SniffResult applied(const Bytes& data, TypeId type) {
  SniffResult r;
  std::memset(&r, 0, sizeof r);
  r.type = type;
  r.confidence = kConfidenceProbable;
  tarvok_apply_registered(data.data(), data.size(), &r);
  return r;
}

// Places `at30` right after the 30 fixed bytes of a zip local header, and pads with zeros to 64
// bytes.
Bytes zip_with(const Bytes& at30) {
  Bytes b = test::bytes("PK\x03\x04");
  b.resize(30, 0);
  b.insert(b.end(), at30.begin(), at30.end());
  b.resize(64, 0);
  return b;
}

TEST_F(Registry, SizeLimits) {
  Bytes p64(64, 0xAA), p65(65, 0xAA);
  // Refused calls must not use up a slot: the 128-character name fails, yet the next good call
  // still gets offset 1.
  EXPECT_EQ(add(std::string(127, 'n').c_str(), -1), tarvok::kCatalogueSize);
  EXPECT_EQ(add(std::string(128, 'n').c_str(), -1), -1);
  EXPECT_EQ(add("x/64", -1, &p64), tarvok::kCatalogueSize + 1);
  EXPECT_EQ(add("x/65", -1, &p65), -1);
  // Slots 0 and 1 are taken, so 254 more rows fill all 256. The repeated name shows that single
  // adds accept duplicates.
  for (int i = 2; i < 256; i++) ASSERT_EQ(add("x/fill", -1), tarvok::kCatalogueSize + i);
  EXPECT_EQ(add("x/one-too-many", -1), -1);
  // A freed slot is taken again, lowest first.
  tarvok_reg_remove(tarvok::kCatalogueSize + 8);
  tarvok_reg_remove(tarvok::kCatalogueSize + 18);
  EXPECT_EQ(add("x/again", -1), tarvok::kCatalogueSize + 8);
  EXPECT_EQ(tarvok_type_lookup("x/again"), tarvok::kCatalogueSize + 8);
}

// Registry ids run from `kCatalogueSize` to `kCatalogueSize + 255`. The three removals that must
// do nothing use a catalogue id, -1 and the first id past the end.
TEST_F(Registry, RemoveClearsOnlyRegistryIds) {
  TypeId id = add("x/a", types::text_plain);
  tarvok_reg_remove(types::text_plain);
  tarvok_reg_remove(-1);
  tarvok_reg_remove(tarvok::kCatalogueSize + 256);
  EXPECT_EQ(tarvok_type_lookup("x/a"), id);
  tarvok_reg_remove(id);
  EXPECT_EQ(tarvok_type_lookup("x/a"), -1);
  EXPECT_EQ(tarvok_type_name(id), nullptr);
}

TEST_F(Registry, SignatureRefinesExactlyItsParent) {
  Bytes sig = test::bytes("ABCD");
  // The signature covers bytes 30 to 33, so at least 34 bytes are needed; the 33-byte prefix below
  // falls one short.
  TypeId id = add("application/x-mine", types::application_zip, &sig, 30);
  Bytes good = zip_with(sig), bad = zip_with(test::bytes("ABCE"));
  SniffResult r = applied(good, types::application_zip);
  EXPECT_EQ(r.type, id);
  EXPECT_EQ(r.confidence, kConfidenceDefinite);
  EXPECT_EQ(applied(bad, types::application_zip).type, types::application_zip);
  // A descendant of the parent is left alone.
  TypeId docx = types::application_vnd_openxmlformats_officedocument_wordprocessingml_document;
  EXPECT_EQ(applied(good, docx).type, docx);
  // The signature must fit inside the bytes.
  EXPECT_EQ(applied(Bytes(good.begin(), good.begin() + 33), types::application_zip).type,
            types::application_zip);
  // Through the sniff: context 0 only.
  EXPECT_EQ(test::sniff(good, 0).type, id);
  EXPECT_EQ(test::sniff(good, 1).type, types::application_zip);
}

TEST_F(Registry, MaskedPatternAndOffsetAtTheEnd) {
  Bytes pattern = {0x41, 0xF0}, mask = {0xFF, 0xF0};
  // The mask ignores the low half of the second byte: 0xF7 & 0xF0 gives 0xF0 and matches, 0xE7 &
  // 0xF0 gives 0xE0 and does not.
  TypeId id = add("x/masked", types::application_octet_stream, &pattern, 2, &mask);
  EXPECT_EQ(tarvok_reg[id - tarvok::kCatalogueSize].pattern[1], 0xF0);
  EXPECT_EQ(applied({0, 0, 0x41, 0xF7}, types::application_octet_stream).type, id);
  EXPECT_EQ(applied({0, 0, 0x41, 0xE7}, types::application_octet_stream).type,
            types::application_octet_stream);
  // Through the sniff: binary bytes nothing else recognises.
  EXPECT_EQ(test::sniff({0x01, 0x02, 0x41, 0xF3, 0x00}).type, id);
  Bytes empty;
  // Even a zero-length pattern needs its offset inside or exactly at the end of the data: 4 + 0
  // fits in "abcd" but not in "abc".
  TypeId at_end = add("x/at-end", types::text_csv, &empty, 4);
  EXPECT_EQ(applied(test::bytes("abcd"), types::text_csv).type, at_end);
  EXPECT_EQ(applied(test::bytes("abc"), types::text_csv).type, types::text_csv);
}

TEST_F(Registry, PatternlessAndOrphanTypesNeverRefine) {
  TypeId plain = add("x/no-pattern", types::text_plain);
  Bytes empty;
  // The failed lookup returns `kNoType`, which becomes the parent. Its empty pattern would match
  // any data, so the check with `kNoType` below proves that "no type" is never treated as a parent
  // to refine.
  add("x/orphan", tarvok_type_lookup("no/such-type"), &empty);
  EXPECT_EQ(applied(test::bytes("hello"), types::text_plain).type, types::text_plain);
  EXPECT_EQ(applied(test::bytes("hello"), tarvok::kNoType).type, tarvok::kNoType);
  EXPECT_EQ(tarvok_type_is(plain, types::text_plain), 1);
  // An empty pattern refines everything equal to its parent.
  TypeId any = add("x/any-text", types::text_plain, &empty);
  EXPECT_EQ(applied(test::bytes("hello"), types::text_plain).type, any);
}

TEST_F(Registry, GenerationsChainAndTheEarliestSiblingWins) {
  Bytes empty;
  TypeId parent = types::application_octet_stream;
  TypeId ids[9];
  // Each generation matches any data, so every pass moves one step down the chain, and eight
  // passes end at `ids[7]`.
  for (int g = 0; g < 9; g++) {
    ids[g] = add("x/generation", parent, &empty);
    parent = ids[g];
  }
  add("x/late-sibling", types::application_octet_stream, &empty);
  // Eight passes: the ninth generation is not reached.
  EXPECT_EQ(applied({0}, types::application_octet_stream).type, ids[7]);
  // Lookup finds the lowest slot of a repeated name.
  EXPECT_EQ(tarvok_type_lookup("x/generation"), ids[0]);
}

// A single add accepts a name the catalogue already has and gives it a slot, but lookup prefers
// the catalogue. `register_all` refuses such a name instead.
TEST_F(Registry, CatalogueNamesKeepTheirCatalogueId) {
  TypeId slot = add("image/png", types::application_octet_stream);
  EXPECT_EQ(slot, tarvok::kCatalogueSize);
  EXPECT_EQ(tarvok_type_lookup("image/png"), types::image_png);
}

// A buffer longer than 2^32 bytes, reserved but backed only where written: the pages touched cost
// memory, the rest reads as zeros. Null where the system refuses such a reservation.
struct SparseBuffer {
  uint8_t* data = nullptr;
  uint64_t len = 0;
  explicit SparseBuffer(uint64_t n) {
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    // On failure `data` stays null, which tells the test to skip and the destructor not to unmap.
    if (p != MAP_FAILED) {
      data = static_cast<uint8_t*>(p);
      len = n;
    }
  }
  ~SparseBuffer() {
    if (data != nullptr) munmap(data, len);
  }
};

// With 32-bit positions the pattern's last bytes would be read at the start of the buffer.
TEST_F(Registry, OffsetNearTwoToThe32DoesNotWrapToTheStart) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  // Two bytes below 2^32, so "AB" lies under the boundary and "CD" at 2^32 and 2^32 + 1. Cut to 32
  // bits, those last two positions become 0 and 1. The offset itself still fits in `uint32_t`.
  constexpr uint64_t kOffset = (uint64_t{1} << 32) - 2;
  SparseBuffer buf(kOffset + 4096);
  if (buf.data == nullptr) GTEST_SKIP() << "cannot reserve 4 GiB of address space";
  Bytes sig = test::bytes("ABCD");
  TypeId id = add("x/far", types::application_octet_stream, &sig, static_cast<uint32_t>(kOffset));
  struct Case {
    const char* at_offset;  // written at the offset
    const char* at_start;   // written at byte 0
    TypeId want;
  } cases[] = {
      {"ABCD", "\0\0", id},                                   // the real match
      {"AB\0\0", "CD", types::application_octet_stream},      // only a wrapped read would match
  };
  // Both places are rewritten for each case, so the "CD" left past the boundary by the first is
  // cleared before the second.
  for (const Case& c : cases) {
    std::memcpy(buf.data + kOffset, c.at_offset, 4);
    std::memcpy(buf.data, c.at_start, 2);
    SniffResult r;
    std::memset(&r, 0, sizeof r);
    r.type = types::application_octet_stream;
    tarvok_apply_registered(buf.data, buf.len, &r);
    EXPECT_EQ(r.type, c.want) << c.at_offset;
  }
}

// The signature ends at byte 104. With 50 of 1000 bytes it may still arrive; with 104 it can
// already be decided; with a limit of 103 it can never fit; and gzip is not its parent.
TEST_F(Registry, PendingSignatures) {
  Bytes sig = test::bytes("ABCD");
  add("x/later", types::application_zip, &sig, 100);
  EXPECT_TRUE(tarvok::registered_pending(50, 1000, types::application_zip));
  EXPECT_FALSE(tarvok::registered_pending(104, 1000, types::application_zip));
  EXPECT_FALSE(tarvok::registered_pending(50, 103, types::application_zip));
  EXPECT_FALSE(tarvok::registered_pending(50, 1000, types::application_gzip));
}
}  // namespace

// The walks stop at the highest slot in use: a type registered after others were freed, and
// one left alone at the top, are still found and still refine.
TEST_F(Registry, WalksReachTheHighestSlotInUse) {
  const Bytes magic = test::bytes("MAGIC");
  Bytes data = magic;
  data.resize(16, 'x');
  TypeId a = add("application/x-a", types::text_plain);
  TypeId b = add("application/x-b", types::text_plain);
  TypeId top = add("application/x-top", types::text_plain, &magic);
  // Leaves slots 0 and 1 empty below `top` in slot 2, so a walk that stopped at the first gap or
  // at the number of rows would miss it.
  tarvok_reg_remove(a);
  tarvok_reg_remove(b);
  EXPECT_EQ(tarvok_type_lookup("application/x-top"), top);
  EXPECT_EQ(applied(data, types::text_plain).type, top);
  TypeId again = add("application/x-again", types::text_plain);
  EXPECT_EQ(again, a);  // the lowest free slot
  tarvok_reg_remove(top);
  EXPECT_EQ(tarvok::registry_slots_used(), 1);
  EXPECT_EQ(tarvok_type_lookup("application/x-top"), tarvok::kNoType);
  EXPECT_EQ(tarvok_type_lookup("application/x-again"), again);
  EXPECT_EQ(applied(data, types::text_plain).type, types::text_plain);
}

TEST_F(Registry, NoChangesWhileHeldByAThreadedCall) {
  TypeId a = add("application/x-a", types::text_plain);
  tarvok::hold_registry();
  EXPECT_TRUE(tarvok::registry_held());
  // Checks between hold and release are `EXPECT`, not `ASSERT`: a fatal failure would return early
  // and leave the registry held for later tests.
  EXPECT_EQ(add("application/x-b", types::text_plain), tarvok::kNoType);
  // Removal has three results: -1 while held, 1 when a row was freed, 0 when there was nothing to
  // free.
  EXPECT_EQ(tarvok_reg_remove(a), -1);
  EXPECT_EQ(tarvok_type_lookup("application/x-a"), a);
  tarvok::release_registry();
  EXPECT_FALSE(tarvok::registry_held());
  EXPECT_NE(add("application/x-b", types::text_plain), tarvok::kNoType);
  EXPECT_EQ(tarvok_reg_remove(a), 1);
  EXPECT_EQ(tarvok_type_lookup("application/x-a"), tarvok::kNoType);
  EXPECT_EQ(tarvok_reg_remove(a), 0);            // already free
  EXPECT_EQ(tarvok_reg_remove(types::text_plain), 0);  // not a registry id
}

// A batch is registered whole or not at all; a row may name an earlier row as its parent.
TEST_F(Registry, BatchIsAllOrNothing) {
  const Bytes mark = test::bytes("TVK");
  using tarvok::Registration;
  using tarvok::RegisterAll;
  // The third field is the parent's row index within the batch, or -1 when the parent is given by
  // id, as here. `child` names row 0 instead.
  const Registration parent{"application/x-base", types::application_octet_stream, -1, 1, 0,
                            mark.data(), nullptr, 3};
  const Registration child{"application/x-derived", tarvok::kNoType, 0, 0, 0, nullptr, nullptr,
                           0};
  TypeId ids[3] = {-9, -9, -9};
  struct Case {
    const char* what;
    Registration last;
    RegisterAll status;
  };
  // The first two rows are valid in each batch, so the last one alone causes the refusal. In the
  // third case it sits at index 2 and names row 2, itself: a parent must come strictly earlier.
  const Case refused[] = {
      {"a name the catalogue holds",
       {"text/plain", tarvok::kNoType, -1, 0, 0, nullptr, nullptr, 0}, RegisterAll::kInvalid},
      {"a repeated name", child, RegisterAll::kInvalid},
      {"a parent row after its child",
       {"application/x-late", tarvok::kNoType, 2, 0, 0, nullptr, nullptr, 0},
       RegisterAll::kInvalid},
  };
  for (const Case& c : refused) {
    const Registration rows[3] = {parent, child, c.last};
    EXPECT_EQ(tarvok::register_all(rows, 3, ids), c.status) << c.what;
    EXPECT_EQ(tarvok_type_lookup("application/x-base"), tarvok::kNoType) << c.what;
    EXPECT_EQ(tarvok_type_lookup("application/x-derived"), tarvok::kNoType) << c.what;
  }
  const Registration rows[2] = {parent, child};
  tarvok::hold_registry();
  EXPECT_EQ(tarvok::register_all(rows, 2, ids), RegisterAll::kHeld);
  tarvok::release_registry();
  EXPECT_EQ(tarvok_type_lookup("application/x-base"), tarvok::kNoType);
  // Leaves one free slot for a batch of two. The first row would fit, so the lookup afterwards
  // shows it was not kept.
  for (int i = 0; i < 255; i++) ASSERT_GE(add("x/fill", -1), 0);
  EXPECT_EQ(tarvok::register_all(rows, 2, ids), RegisterAll::kFull);
  EXPECT_EQ(tarvok_type_lookup("application/x-base"), tarvok::kNoType);
  std::memset(tarvok_reg, 0, sizeof tarvok_reg);
  ASSERT_EQ(tarvok::register_all(rows, 2, ids), RegisterAll::kDone);
  EXPECT_EQ(tarvok_type_lookup("application/x-base"), ids[0]);
  EXPECT_EQ(tarvok_type_parent(ids[1]), ids[0]);
  // The data matches the base signature, and the result stays at `ids[0]` because the derived type
  // has no pattern to refine by.
  Bytes data = test::bytes("TVK!");
  data.push_back(0x00);
  EXPECT_EQ(applied(data, types::application_octet_stream).type, ids[0]);
}
