#pragma once

// The program's file and product version; dist/org.quorvid.lobbex.desktop carries the same text.
inline constexpr char lobbexVersion[] = "1.0.0.1";
