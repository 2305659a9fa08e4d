#pragma once

#include <cstdint>

// Every event code an engine or control sends through IProgressSink::Notify,
// with what each argument of the call carries. Receivers switch on these
// names only and ignore the codes they do not show.
//
// Notify(text 1, text 2, position, total, event, value 1, value 2): an
// argument not named below is empty (texts) or 0 (numbers). Every argument
// is a text or a 32-bit number; nothing travels as a pointer, because a
// pointer does not fit a 32-bit value. Where a receiver needs more than the
// numbers carry, the event names an index into the sender's results.
//
// Codes 35 and 47 are not sent.
enum ProgressEvent : uint32_t {
  // The FAT cache, through the engine-wide sink.
  kEventFATReadStart = 1,   // position the first sector read, total the FAT's sectors
  kEventFATReadStep = 2,    // position the sector about to be read, total the FAT's sectors,
                            // value 1 the sectors read at a time (16)
  kEventFATReadEnd = 3,     // position = total = the FAT's sectors, value 1 as for 2
  kEventFATFlushStart = 4,  // a write-back cache starts flushing

  // The free-chain search, through the engine-wide sink. A forward search
  // counts clusters: total the volume's clusters, position the cluster
  // reached, value 1 2 at the start and 0 after. A reverse search counts
  // candidate starts: total the first candidate, position how far the
  // search has come back from it, value 1 the candidate (the first one at
  // the start and at the end).
  kEventSearchStart = 5,  // position 0
  kEventSearchStep = 6,   // as the search advances
  kEventSearchEnd = 7,    // position = total

  // A chain move, through the engine-wide sink. n is the chain's length in
  // clusters; the copy counts clusters to n, the relinking FAT entries to 2n.
  kEventCopyStart = 8,     // total n
  kEventCopyStep = 9,      // position the clusters copied before this one, total n,
                           // value 1 the source cluster, value 2 the destination
  kEventCopyEnd = 10,      // position = total = n; also after a failed copy
  kEventRelinkStart = 11,  // total 2n
  kEventRelinkStep = 12,   // position the entries updated so far, total 2n,
                           // value 1 the old cluster, value 2 the new one
  kEventMoveEnd = 13,      // position = total = 2n; also after a failed copy

  // The defragmenter, through its own sink. For an item, text 1 is its name
  // and text 2 its folder. The run total R and the item total P come from
  // the fragmentation check before the run.
  kEventDefragStart = 14,  // position 0, total R
  kEventDefragEnd = 15,    // position = total = R, value 1 the files and value 2 the
                           // folders defragmented
  kEventFileStart = 16,    // item; position the items processed, total P,
                           // value 1 the first cluster, value 2 the file size
  kEventFileEnd = 17,      // as 16, position counting this file
  kEventFolderStart = 18,  // as 16, value 2 the directory entry's size field
  kEventFolderEnd = 19,    // as 18, position counting this folder
  kEventDotEntry = 20,     // the "." entry of a moved folder is rewritten
  kEventDotDotEntry = 21,  // a ".." entry of a child folder is rewritten

  // The cluster map's scan of the FAT (forwarded by the map control), then
  // the control's own repaint of the map.
  kEventMapScanStart = 22,  // total the volume's clusters
  kEventMapScanStep = 23,   // position the cluster about to be read, total as for 22
  kEventMapScanEnd = 24,    // position = total = the volume's clusters
  kEventMapRefresh = 25,    // the map control redraws its cells

  // The database browser. 26 and 27 come from the database walk, 28 from a
  // record's properties, 29 to 31 from the record walk on its worker thread.
  kEventDatabaseFound = 26,   // text 1 the database's name, position its type, value 1
                              // its record count, value 2 its size in bytes: the
                              // figures the browser shows travel in place of the open
                              // database itself
  kEventDatabasesEnd = 27,    // every database was reported
  kEventRecordProperty = 28,  // text 1 the type name, position the type code, total the
                              // property index, value 1 the size, value 2 the property
                              // number
  kEventRecordValue = 29,     // text 1 the value as text, position the record index,
                              // total the record count, value 1 the record index,
                              // value 2 the property index
  kEventRecordEnd = 30,       // after each record with properties
  kEventRecordWalkEnd = 31,   // the record walk ended

  // The duplicate finder; 33 also the invalid-shortcut finder (each
  // shortcut file it reads) and the cleanup collector (each entry its walk
  // meets).
  kEventDupCollectStart = 32,   // the scan starts collecting files
  kEventCandidateFound = 33,    // text 1 the file's name, text 2 its folder
  kEventDupCollectEnd = 34,     // collecting ended
  kEventDupCompareStep = 36,    // text 1 and 2 the second file of the pair, position
                                // its place in the pass, total the pass's length
  kEventDupPassEnd = 37,        // a pass ended
  kEventDupCompareStart = 38,   // total the number of passes (files - 1)
  kEventDupPassStart = 39,      // text 1 and 2 the pass's first file, position the pass
                                // number from 1, total the pass's length
  kEventDupScanEnd = 40,        // total the number of files collected

  // Items the defragmenter leaves where they are (text 1 and 2 as for 16).
  kEventEntryNotUpdated = 41,  // the directory entry could not be rewritten
  kEventFileNotMoved = 42,     // total the item's clusters, value 1 the old first cluster,
                               // value 2 the new one
  kEventFolderNotMoved = 43,   // as 42, for a folder
  kEventNoFreeChain = 44,      // value 1 the length of the run found (0 for none),
                               // value 2 the length needed (the item's clusters, with
                               // the growth policy and its room more)
  kEventDamagedChain = 45,     // the FAT does not vouch for the item's chain: value 1 the
                               // first cluster, value 2 a ChainStatus
  kEventOldChainNotFreed = 46,  // the item was moved, but its old chain could not be
                                // freed: total the item's clusters, value 1 the old
                                // first cluster, value 2 the new one
  kEventFATNotWritten = 47,    // the cached FAT could not be written back at the end of
                               // the run: the moves stand, but old chains may stay taken

  // The large-file and large-folder finders.
  kEventLargeFileScanStart = 48,
  kEventLargeFileMet = 49,            // text 1 a file's name, text 2 its folder, whether
                                      // kept or not
  kEventLargeFileKept = 50,           // per kept file, largest first: text 1 its path,
                                      // value 1 its size (low 32 bits; the finder's
                                      // entries hold the full size)
  kEventLargeFileScanEnd = 51,
  kEventLargeFolderScanStart = 52,
  kEventLargeFolderEntryMet = 53,     // text 1 the name of any entry met
  kEventFolderMeasureStart = 54,      // text 1 the folder's path, position the folders
                                      // measured so far, this one included
  kEventLargeFolderKept = 55,         // per kept folder, largest first: text 1 its path,
                                      // value 1 its index in the finder's sorted entries
                                      // (in place of the entry itself), where its 64-bit
                                      // size and its counts are read
  kEventLargeFolderScanEnd = 56,

  // The registry cleanup scanner, before each of its checks; no arguments.
  kEventRegCheckComClasses = 57,
  kEventRegCheckInstallations = 58,
  kEventRegCheckFileTypes = 59,
  kEventRegCheckEmptyKeys = 60,
};
