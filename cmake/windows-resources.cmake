# Resources of the Windows .exe.
