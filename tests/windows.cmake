# Cases that only a Windows build has.
