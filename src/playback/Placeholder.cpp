// placeholder: removed when the first source file arrives
