// The common ground of the window tests: a program folder with its data folder, the fakes (a tray among them),
// and a window started on that folder when the test says so.
#pragma once

#include "UFakeServices.h"

#include "../support/UTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

struct TWindowFixture : testing::Test
{
    TTempFolder Folder;
    TFakeDialogs Dialogs;
    TFakeDesktop Desktop;
    TFakeClock Clock; // 9 December 2025, 12:00
    TFakeTray Tray;   // a notification area is there unless a test takes it away
    std::unique_ptr<TForm1> Form;

    void SetUp() override { std::filesystem::create_directory(Folder / "orbilista"); }
    /// The window goes before anything a derived fixture holds for it (a fake card) and before the folder.
    void TearDown() override { Form.reset(); }
    /// The path of a file in the data folder.
    std::string Data(const std::string& name) const { return (Folder / "orbilista" / name).string(); }
    void Settings(const std::string& text) const { Folder.Write("Orbilista.ini", text); }
    /// A new window on the folder; the one before, if any, goes first.
    TForm1& Start(TDVBCoreTable capture = TFakeCapture::Table())
    {
        Form.reset();
        Form =
            std::make_unique<TForm1>(TFormServices{TFolders(Folder.Folder()), Dialogs, Desktop, Clock, capture, &Tray});
        return *Form;
    }
};
