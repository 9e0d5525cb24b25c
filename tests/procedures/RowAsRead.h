#pragma once
// A row read into its table's buffer by its primary key, as a list leaves it for the form it
// opens: the row as the form read it.
#include <gtest/gtest.h>

#include "data/Globals.h"
#include "data/TableManagers.h"

inline void readRowAsAListDoes(Tbl table, long id)
{
    vrt::FileManager& f = Access(table);
    f.clearBuffer();
    const vrt::TableDesc& t = *f.FILE;
    const int pk = t.primaryKey();
    *static_cast<int32_t*>(t.fields[size_t(t.keys[size_t(pk)].components[0].field)].at(f.BUFFER)) = int32_t(id);
    ASSERT_EQ(f.TryFetch(pk), 0) << f.FILENAMEVALUE << " " << id;
}
