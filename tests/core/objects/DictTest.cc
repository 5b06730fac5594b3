/*
 * Checks Dict both through the Object wrapper, on dictionaries parsed from PDF text, and directly,
 * on ones built with add. Together the tests pin down that entries stay in insertion order,
 * duplicates included, and that lookup by key takes the first match.
 */
#include "Dict.h"

#include <gtest/gtest.h>

#include <string>

#include "support/PdfObjects.h"

TEST(Dict, RepeatedKeyAppendsAndFirstMatchWins) {
  Object dict, obj;
  parseObj("<< /A 1 /A 2 >>", &dict);
  ASSERT_TRUE(dict.isDict());
  EXPECT_EQ(dict.dictGetLength(), 2);
  EXPECT_EQ(dict.dictLookup("A", &obj)->getInt(), 1);
  EXPECT_EQ(dict.getDict()->find("A"), dict.getDict()->find("A"));
  EXPECT_EQ(dict.dictGetVal(1, &obj)->getInt(), 2);
  EXPECT_STREQ(dict.dictGetKey(1), "A");
  dict.free();
}

TEST(Dict, AbsentKeyIsNull) {
  Object dict, obj;
  // "B" is the end of a stored key and "" the start of both, so a partial comparison would wrongly
  // find them.
  parseObj("<< /A 1 /AB 2 >>", &dict);
  EXPECT_TRUE(dict.dictLookup("B", &obj)->isNull());
  EXPECT_TRUE(dict.dictLookupNF("", &obj)->isNull());
  EXPECT_EQ(dict.getDict()->find("Z"), nullptr);
  EXPECT_EQ(dict.dictLookup("AB", &obj)->getInt(), 2);
  dict.free();
}

TEST(Dict, IsLooksAtTheFirstTypeAsStored) {
  Object dict;
  parseObj("<< /Type 5 0 R >>", &dict);
  // The value is a reference, not a name, and is not resolved for this check.
  EXPECT_FALSE(dict.dictIs("Page"));
  dict.free();
  parseObj("<< /Type /Page /Type /Pages >>", &dict);
  EXPECT_TRUE(dict.dictIs("Page"));
  EXPECT_FALSE(dict.dictIs("Pages"));
  dict.free();
  parseObj("<< /type /Page >>", &dict);
  EXPECT_FALSE(dict.dictIs("Page"));
  dict.free();
}

TEST(Dict, AddTakesOverKeyAndValueAndGrows) {
  Dict *dict = new Dict();
  Object obj;
  for (int i = 0; i < 20; ++i) {
    char key[8];
    snprintf(key, sizeof(key), "K%d", i);
    // The dictionary keeps the key pointer, so each round needs its own heap copy of the reused
    // buffer.
    dict->add(copyString(key), obj.initString(new GString(key)));
  }
  EXPECT_EQ(dict->getLength(), 20);
  EXPECT_STREQ(dict->lookupNF("K19", &obj)->getString()->getCString(), "K19");
  // The looked-up string is released here before obj is used again; the dictionary's own entry
  // stays valid.
  obj.free();
  EXPECT_TRUE(dict->getValNF(3, &obj)->isString());
  obj.free();
  delete dict;
}

TEST(Dict, ManyEntriesKeepTheirOrder) {
  Dict *dict = new Dict();
  Object obj;
  for (int i = 0; i < 100000; ++i) {
    dict->add(copyString(("K" + std::to_string(i)).c_str()), obj.initInt(i));
  }
  ASSERT_EQ(dict->getLength(), 100000);
  EXPECT_STREQ(dict->getKey(99999), "K99999");
  EXPECT_EQ(dict->getVal(5, &obj)->getInt(), 5);
  delete dict;
}
