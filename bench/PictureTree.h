// The synthetic picture tree that the benchmark walks.
#pragma once

// Depth of the tree, counting its top directory, as the change run walks it.
constexpr int kTreeDepth = 5;

// Makes a tree of `fileCount` files at `dir` (created when missing): 121
// directories over five levels, the files spread evenly among them. Of every
// 20 files 12 are bitmaps, half 1024 x 768 (the test desktop's size) and
// half 800 x 600, 3 PNG and 3 JPEG pictures of 640 x 480, and 2 files of
// other types. Bitmaps are full-size 24-bit files whose pixel rows past the
// first 2 KiB are left sparse. A tree finished earlier with the same count
// (marked by `dir`.done) is kept as it is. Returns 1 when the tree is ready;
// 0 after printing why it is not.
int PreparePictureTree(const char* dir, int fileCount);

// Makes at `dir` the same kind of tree, `fileCount` files in all, as
// `partCount` sub-trees album1 ... albumN and no files of its own, so that
// the folder and its sub-trees given one by one list the same files in the
// same directories: each sub-tree has 40 directories over four levels (the
// whole stays kTreeDepth deep) and an equal share of the files, of the same
// mix. Kept and marked as above; returns the same.
int PrepareSplitPictureTree(const char* dir, int partCount, int fileCount);
