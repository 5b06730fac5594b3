#include "Array.h"

#include <gtest/gtest.h>

TEST(Array, GrowsAndKeepsElements) {
  // Past several capacity steps; a million adds stay quick because the
  // capacity doubles.
  for (int n : {17, 1000000}) {
    Array *array = new Array();
    Object obj;
    for (int i = 0; i < n; ++i) {
      array->add(obj.initInt(i * 3));
    }
    ASSERT_EQ(array->getLength(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(array->get(i, &obj)->getInt(), i * 3);
    }
    delete array;
  }
}

TEST(Array, GetNFKeepsReferencesAndGetCopies) {
  Array *array = new Array();
  Object obj;
  array->add(obj.initRef(5, 0));
  array->add(obj.initName("N"));
  EXPECT_TRUE(array->getNF(0, &obj)->isRef());
  // With no cross-reference table, get copies the reference as it is.
  EXPECT_TRUE(array->get(0, &obj)->isRef());
  array->get(1, &obj);
  EXPECT_TRUE(obj.isName("N"));
  obj.free();
  EXPECT_EQ(array->incRef(), 2);
  EXPECT_EQ(array->decRef(), 1);
  delete array;
}
