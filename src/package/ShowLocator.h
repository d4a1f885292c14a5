#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/IniFile.h"
#include "foundation/CommonObject.h"
#include "foundation/Text.h"
#include "package/FileAccessor.h"
#include "package/PackageKey.h"

namespace orv {

// The show source is built by the show model, which comes after this subsystem: the model
// installs a factory that makes it from the accessor and the project document. The locator owns
// what the factory returns.
using TShowSourceFactory =
    std::function<TObjectPtr<TCommonObject>(TFileAccessor& accessor, TIniFile& project)>;
void SetShowSourceFactory(TShowSourceFactory factory);

// Everything the player needs of one located show: the accessor its files come through, the
// parsed project, and the authoring version. Main thread.
class TOrvShowLocator : public TCommonObject {
 public:
  ORV_CLASS_NAME(TOrvShowLocator)
  // Reads the project `projectName` through the accessor; a missing, empty or unreadable project
  // leaves the locator without one (Project() null). With a project and a mapped source, loads
  // the file map ("FileMap") and the rotation map ("RotationState") into the source.
  TOrvShowLocator(TFileAccessor* accessor, TWideString projectName, bool ownsAccessor);
  ~TOrvShowLocator() override;

  TFileAccessor& Accessor() const { return *m_accessor; }
  // Null when there is no readable project.
  TIniFile* Project() const { return m_project.get(); }
  const TWideString& ProjectName() const { return m_projectName; }
  // "OrvVersion" of the project's "Main" section; empty when absent.
  const TWideString& Version() const { return m_version; }

  // The show source, made on the first call by the installed factory; null without a project or
  // factory.
  TCommonObject* GetSource();

 private:
  TFileAccessor* m_accessor;
  bool m_ownsAccessor;
  std::unique_ptr<TIniFile> m_project;
  TWideString m_projectName;
  TWideString m_version;
  TObjectPtr<TCommonObject> m_source;
};

// What the caller knows of its command line and settings.
struct TLocatorOptions {
  bool startup = false;  // the program runs as the startup window ("-startup")
  TPackageKeySetting key = PackageKeyFromEnvironment();
};

// Locates a show in a program file or a data file. None on failure, with `errorText` set to the
// reader's LastError (possibly empty: not a package) or "Executable SlideShow Open Error" when the
// package has no readable project.
std::unique_ptr<TOrvShowLocator> OpenPackageLocator(const std::string& path, TWideString& errorText,
                                                    const TLocatorOptions& options = {});
// Locates a show in a project file on disk; names in the project resolve against its folder.
// None when the project is missing or unreadable.
std::unique_ptr<TOrvShowLocator> OpenProjectLocator(const std::string& projectPath,
                                                    const TLocatorOptions& options = {});

// True when `path` names a readable package; `version` is then its "orvversion". Never throws.
bool ReadPackageVersion(const std::string& path, TWideString& version);

// The one process-wide pair (program file, project file): while set, opening that program as a
// package opens the project file instead. Set by the main window while it plays a project that
// names its finished program; cleared at exit.
void SetReplacePair(const std::string& programFile, const std::string& projectFile);
void ClearReplacePair();
// The project file that stands in for `programPath`, when the pair applies to it.
std::optional<std::string> ReplacementFor(const std::string& programPath);

// The file that holds the package of a program: the program itself, or for a bundle folder
// ending in ".app" its "Contents/Resources/slideshow.dat" when that file exists.
std::string ResolvePackageFile(const std::string& programPath);

}  // namespace orv
