#include "base/containers/PathString.h"

// Its reference is counted in the empty representation's initial count (see String.cpp).
constinit const PathString PathString::Empty(&String::EmptyRep, String::Adopt{});

namespace
{
constinit PathString::CurrentDirectoryFunction gCurrentDirectoryFunction = nullptr;

int LastSeparator(const String& path)
{
    int slash = path.ReverseFind('/');
    int backslash = path.ReverseFind('\\');
    int colon = path.ReverseFind(':');
    int last = slash > backslash ? slash : backslash;
    return last > colon ? last : colon;
}

// The last '.' when it belongs to the last path element, else -1.
int ExtensionDot(const String& path)
{
    int dot = path.ReverseFind('.');
    return dot > LastSeparator(path) ? dot : -1;
}
} // namespace

PathString PathString::GetFileName(const String& path)
{
    int separator = LastSeparator(path);
    return separator <= 0 ? PathString(path) : PathString(path.Mid(separator + 1));
}

PathString PathString::GetDirectory(const String& path)
{
    int separator = LastSeparator(path);
    return separator <= 0 ? Empty : PathString(path.Left(separator + 1));
}

PathString PathString::GetWithoutExtension(const String& path)
{
    int dot = ExtensionDot(path);
    return dot < 0 ? PathString(path) : PathString(path.Left(dot));
}

PathString PathString::GetExtension(const String& path)
{
    int dot = ExtensionDot(path);
    return dot < 0 ? Empty : PathString(path.Mid(dot + 1));
}

String PathString::GetBaseName(const String& path)
{
    int start = LastSeparator(path) + 1;
    int dot = path.ReverseFind('.');
    int end = dot > start ? dot : path.GetLength();
    return end > start ? path.Mid(start, end - start) : String::Empty;
}

int PathString::GetDeviceEnd(const String& path)
{
    return path.Find(':') + 1;
}

PathString PathString::GetDevice(const String& path)
{
    return path.Left(GetDeviceEnd(path));
}

PathString PathString::GetPathAfterDevice(const String& path)
{
    return path.Mid(GetDeviceEnd(path));
}

bool PathString::HasDevice(const String& path)
{
    return path.Find(':') >= 0;
}

PathString PathString::MakeAbsolutePath(const String& path)
{
    if (HasDevice(path))
    {
        return path;
    }
    String current = gCurrentDirectoryFunction ? gCurrentDirectoryFunction() : String("appdir:");
    return GetDirectory(current) + path;
}

void PathString::SetCurrentDirectoryFunction(CurrentDirectoryFunction function)
{
    gCurrentDirectoryFunction = function;
}

void String::NormalisePath()
{
    ReplaceChar('\\', '/');
    while (ReplaceAll(String("//"), '/') > 0)
    {
    }
}

void String::AppendSlash()
{
    int length = GetLength();
    if (length == 0)
    {
        return;
    }
    char last = GetText()[length - 1];
    if (last != ':' && last != '/')
    {
        *this += '/';
    }
}

void String::RemoveDeviceSlash()
{
    ReplaceAll(String(":/"), ':');
}
