{ No argument: both programs read test.pas in this directory. This file is not translated. }
{ args: }
{ expect: }
