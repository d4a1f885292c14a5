/*
 * Builds show locators from a package or from a project file, and keeps process-wide state under
 * one mutex: the show-source factory and the replacement pair. A locator reads its project through
 * the accessor when it is built, loads the file and rotation maps into a mapped source, and makes
 * the show source on the first GetSource. Opening a package checks the replacement pair first.
 */
#include "package/ShowLocator.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/CaseFold.h"
#include "foundation/Utf8.h"
#include "package/MappedFileSource.h"
#include "package/OrvUnpack.h"
#include "package/PackageFormat.h"
#include "package/PackedFileSource.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

std::mutex g_lock;
// Guarded by g_lock.
TShowSourceFactory g_sourceFactory;
std::optional<std::pair<std::string, std::string>> g_replacePair;

// Paths compare case-folded; a path that is not valid UTF-8 is widened byte by byte, so it can
// still be compared.
TWideString LowerPath(const std::string& path) {
  try {
    return LowerCase(UTF8ToWide(path));
  } catch (const EInvalidUTF8Char&) {
    return TWideString(path.begin(), path.end());
  }
}

}  // namespace

void SetShowSourceFactory(TShowSourceFactory factory) {
  std::lock_guard guard(g_lock);
  g_sourceFactory = std::move(factory);
}

TOrvShowLocator::TOrvShowLocator(TFileAccessor* accessor, TWideString projectName,
                                 bool ownsAccessor)
    : m_accessor(accessor), m_ownsAccessor(ownsAccessor), m_projectName(std::move(projectName)) {
  OrvAssert(m_accessor != nullptr, "A show locator needs an accessor");
  try {
    if (TObjectPtr<TStream> stream = OpenStream(*m_accessor, m_projectName)) {
      auto project = std::make_unique<TIniFile>();
      if (project->LoadFromStream(*stream)) m_project = std::move(project);
    }
  } catch (const std::exception&) {
    // An empty, damaged or badly encoded project is no project; the caller says so.
    m_project.reset();
  }
  if (!m_project) return;

  m_version = m_project->ReadString(u"Main", u"OrvVersion");
  // Only a mapped source takes the maps; other sources leave those sections unused.
  if (auto* mapped = dynamic_cast<TMappedFileSource*>(&m_accessor->Source())) {
    if (const TIniSection* section = m_project->FindSection(u"FileMap")) {
      mapped->LoadFileMap(*section);
    }
    if (const TIniSection* section = m_project->FindSection(u"RotationState")) {
      mapped->LoadRotationMap(*section);
    }
  }
}

TOrvShowLocator::~TOrvShowLocator() {
  // The source and the project are released before the owned accessor.
  m_source.reset();
  m_project.reset();
  if (m_ownsAccessor) delete m_accessor;
}

TCommonObject* TOrvShowLocator::GetSource() {
  if (!m_source && m_project) {
    TShowSourceFactory factory;
    {
      std::lock_guard guard(g_lock);
      // The factory is copied under the lock and called outside it, so a factory that calls
      // SetShowSourceFactory does not deadlock. Without a factory m_source stays null, and the
      // next call tries again.
      factory = g_sourceFactory;
    }
    if (factory) m_source = factory(*m_accessor, *m_project);
  }
  return m_source.get();
}

std::unique_ptr<TOrvShowLocator> OpenPackageLocator(const std::string& path, TWideString& errorText,
                                                    const TLocatorOptions& options) {
  if (std::optional<std::string> project = ReplacementFor(path)) {
    return OpenProjectLocator(*project, options);
  }
  auto reader = std::make_unique<TOrvUnpack>(path, options.key);
  if (!reader->IsOpen()) {
    errorText = reader->LastError();
    return nullptr;
  }
  // The source owns the reader and the locator owns the accessor.
  TRef<TPackedFileSource> source = MakeRef<TPackedFileSource>(reader.release(), true);
  auto* accessor = new TFileAccessor(std::move(source));
  if (options.startup) accessor->SetStartupName(kProjectEntryName);
  auto locator = std::make_unique<TOrvShowLocator>(accessor, kProjectEntryName, true);
  // A reader failure passes on the reader's own text, while a package without a readable project
  // gets the fixed open-error text.
  if (locator->Project() == nullptr) {
    errorText = UTF8ToWide(kExecutableOpenErrorText);
    return nullptr;
  }
  errorText.clear();
  return locator;
}

std::unique_ptr<TOrvShowLocator> OpenProjectLocator(const std::string& projectPath,
                                                    const TLocatorOptions& options) {
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(projectPath), error);
  // When no absolute path can be made, the path as given is used.
  if (error) absolute = fs::path(projectPath);
  // The project is opened by its absolute path, so that it resolves against its own folder as
  // every other name of the project does.
  TWideString name;
  try {
    name = UTF8ToWide(absolute.lexically_normal().string());
  } catch (const EInvalidUTF8Char&) {
    return nullptr;
  }
  auto* accessor = new TFileAccessor(MakeRef<TMappedFileSource>(absolute.parent_path().string()));
  if (options.startup) accessor->SetStartupName(name);
  auto locator = std::make_unique<TOrvShowLocator>(accessor, name, true);
  if (locator->Project() == nullptr) return nullptr;
  return locator;
}

bool ReadPackageVersion(const std::string& path, TWideString& version) {
  try {
    TOrvUnpack reader(path);
    if (!reader.IsOpen()) return false;
    version = reader.PackageVersion();
    return true;
  } catch (...) {
    return false;
  }
}

void SetReplacePair(const std::string& programFile, const std::string& projectFile) {
  std::lock_guard guard(g_lock);
  // Emplacing into a set optional replaces the old pair.
  g_replacePair.emplace(programFile, projectFile);
}

void ClearReplacePair() {
  std::lock_guard guard(g_lock);
  g_replacePair.reset();
}

std::optional<std::string> ReplacementFor(const std::string& programPath) {
  std::lock_guard guard(g_lock);
  // An empty project path disables the pair, even while it is set.
  if (!g_replacePair || g_replacePair->second.empty()) return std::nullopt;
  if (LowerPath(programPath) != LowerPath(g_replacePair->first)) return std::nullopt;
  return g_replacePair->second;
}

std::string ResolvePackageFile(const std::string& programPath) {
  if (ReplacementFor(programPath)) return programPath;
  std::string trimmed = programPath;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const fs::path path(trimmed);
  // A bundle folder is recognised by its extension exactly as written.
  if (path.extension().string() != ".app") return programPath;
  const fs::path candidate = path / "Contents" / "Resources" / "slideshow.dat";
  std::error_code error;
  // A missing file, or an error while testing it, falls back to the program path.
  if (fs::is_regular_file(candidate, error)) return candidate.string();
  return programPath;
}

}  // namespace orv
