#pragma once

#include "config/IniStorage.h"
#include "config/TextWriter.h"

namespace orv {

// Writes document items as UTF-8 with byte-order mark: every line as kept, each followed by
// CR LF; a section or object writes its header line and then its children (an object's "end"
// line is one of them). Walks the tree without recursion.
class TIniSaver {
 public:
  explicit TIniSaver(TStream& stream) : m_writer(stream) {}

  // The item and, for a collection, everything in it.
  void Save(const TCommonIniItem& item);
  // Only the children of `collection` (a document has no line of its own).
  void SaveChildren(const TIniCollection& collection);
  // Flushes everything to the stream; throws EStreamWriteError when it falls short.
  void Finish() { m_writer.Detach(); }

 private:
  void SaveSubtree(const TCommonIniItem* first, const TIniCollection* stop);

  TUTF8Writer m_writer;
};

}  // namespace orv
