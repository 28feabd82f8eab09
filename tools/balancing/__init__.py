"""The balance report: the built-in skill player plays every level many times and the figures
become one HTML page (tools/balance is the command)."""
